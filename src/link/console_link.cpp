#include "link/console_link.h"

#include "log/log.h"
#include "platform/os.h"
#include "platform/socket.h"

namespace pantrix {

ConsoleLink g_consoleLink;

namespace {

// A socket that never came up must not stay open for the life of the game.
void CloseUnused() {
    net::Close(g_consoleLink.socket);
    g_consoleLink.socket = net::kInvalidSocket;
}

}  // namespace

bool ConnectConsole() {
    return ConnectConsoleTo(kConsolePort);
}

bool ConnectConsoleTo(std::uint16_t port) {
    if (!net::Startup()) {
        LogInfo("[Pantrix] [Console] Can't Initialize winsock!");
        return false;
    }
    LogInfo("[Pantrix] [Console] Create the socket");
    g_consoleLink.socket = net::OpenStreamSocket();
    if (g_consoleLink.socket == net::kInvalidSocket) {
        LogInfo("[Pantrix] [Console] INVALID_SOCKET");
        return false;
    }
    // Blocking on purpose: the one attempt waits for its outcome.
    if (!net::ConnectLoopback(g_consoleLink.socket, port)) {
        LogInfo("[Pantrix] [Console] Failed");
        CloseUnused();
        return false;
    }
    if (!net::SetNonBlocking(g_consoleLink.socket)) {
        LogInfo("[Pantrix] [Console] ioctlsocket fail");
        // A blocking socket would stall the main loop's receive; the link is down for good.
        CloseUnused();
        return false;
    }
    LogInfo("[Pantrix] [Console] Success");
    g_consoleLink.upSince = os::Now();
    return true;
}

std::string ReportWireBytes(std::string_view message) {
    // The stream has no separator: a report ends where the next "console " begins, so one inside
    // a message (a setout name can hold any bytes) would split it and forge the rest as a report
    // of its own. Its blank goes as the console shows odd bytes, "\x20".
    constexpr std::string_view kPrefix = "console ";
    constexpr std::string_view kEscapedBlank = "\\x20";
    std::string wire(kPrefix);
    wire.reserve(kPrefix.size() + message.size());
    for (std::size_t found = message.find(kPrefix); found != std::string_view::npos;
         found = message.find(kPrefix)) {
        wire.append(message.substr(0, found + kPrefix.size() - 1));
        wire.append(kEscapedBlank);
        message.remove_prefix(found + kPrefix.size());
    }
    wire.append(message);
    return wire;
}

namespace {
const char* g_reportLead = nullptr;
}  // namespace

void SetReportLead(const char* lead) {
    g_reportLead = lead;
}

namespace {
// A lead that cannot be added (no memory) leaves the line as it was.
void Lead(std::string& message) noexcept {
    constexpr std::string_view kTag = "[Pantrix] ";
    if (g_reportLead != nullptr && message.starts_with(kTag)) {
        try {
            message.insert(kTag.size(), g_reportLead);
        } catch (...) {
        }
    }
}
}  // namespace

void LogLed(std::string message) noexcept {
    Lead(message);
    LogInfo(message);
}

void Report(std::string message) noexcept {
    Lead(message);
    LogInfo(message);
    if (!g_consoleLink.connected) {
        return;
    }
    try {
        const std::string wire = ReportWireBytes(message);
        if (!net::Send(g_consoleLink.socket, wire.data(), wire.size())) {
            g_consoleLink.broken = true;
        }
    } catch (...) {
        CountDroppedLine();
    }
}

}  // namespace pantrix
