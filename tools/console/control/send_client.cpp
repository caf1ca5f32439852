#include "control/send_client.h"

#include <functional>
#include <optional>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "base/escape.h"

namespace pantrix::tool {

namespace {

using asio::ip::tcp;

std::optional<nlohmann::json> ParseObject(const std::string& line) {
    nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        return std::nullopt;
    }
    return value;
}

std::string StringField(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

int RunSend(std::uint16_t controlPort, const std::string& command, bool json,
            const ConsoleOutput& output) {
    asio::io_context context;
    tcp::socket socket(context);
    asio::steady_timer deadline(context);
    std::string received;
    std::optional<bool> accepted;  // set by the console's first line
    bool timedOut = false;

    const auto handleLine = [&](const std::string& line) {
        const std::optional<nlohmann::json> object = ParseObject(line);
        if (!object) {
            output.err("Unexpected answer from the console: " + EscapeText(line));
            return;
        }
        if (!accepted && object->contains("waiting")) {
            // The command is on its way to a plug-in that is still loading the game: it is
            // answered once the plug-in takes it, or when the plug-in goes, however long that is.
            deadline.cancel();
            output.out(json ? EscapeJsonLine(line)
                            : "Waiting: " + EscapeUnsafe(StringField(*object, "waiting")));
            return;
        }
        if (!accepted) {
            const auto ok = object->find("ok");
            accepted = ok != object->end() && ok->is_boolean() && ok->get<bool>();
            if (json) {
                output.out(EscapeJsonLine(line));
            } else if (*accepted) {
                // As the console shows it: "sent" is the command itself, the other fields hold
                // text the console has escaped already.
                output.out("Sent: " + EscapeText(StringField(*object, "sent")));
            }
            if (!*accepted) {
                output.err("Not sent: " + EscapeUnsafe(StringField(*object, "error")));
            }
            return;
        }
        if (json) {
            output.out(EscapeJsonLine(line));
        } else {
            const std::string time = StringField(*object, "time");
            // The date is left out on screen, as in the console.
            const std::size_t blank = time.find(' ');
            output.out("[" +
                       EscapeUnsafe(blank == std::string::npos ? time : time.substr(blank + 1)) +
                       "] " + EscapeUnsafe(StringField(*object, "text")));
        }
    };

    std::function<void()> readLine = [&] {
        asio::async_read_until(socket, asio::dynamic_buffer(received, 1 << 20), '\n',
                               [&](const asio::error_code& error, std::size_t length) {
                                   if (error) {
                                       deadline.cancel();
                                       return;
                                   }
                                   handleLine(received.substr(0, length - 1));
                                   received.erase(0, length);
                                   readLine();
                               });
    };

    const tcp::endpoint console(asio::ip::address_v4::loopback(), controlPort);
    std::optional<asio::error_code> connectError;
    const std::string request = command + "\n";
    socket.async_connect(console, [&](const asio::error_code& error) {
        if (error) {
            connectError = error;
            deadline.cancel();
            return;
        }
        // A console that turns the connection away answers before it has read the request, and
        // may close before the request is written: the answer is read all the same.
        asio::async_write(socket, asio::buffer(request),
                          [&](const asio::error_code&, std::size_t) { readLine(); });
    });
    // The console closes the connection after its window for reports, a command waits for the
    // wire behind a bounded number of others, and one held for a plug-in that is still loading is
    // given up before this; it only guards against a console that hangs. A command already on its
    // way to such a plug-in is waited for without a limit, as the console says.
    deadline.expires_after(kSendDeadline);
    deadline.async_wait([&](const asio::error_code& error) {
        if (!error) {
            timedOut = true;
            asio::error_code ignored;
            socket.close(ignored);
        }
    });
    context.run();

    if (connectError) {
        output.err("No pantrix-console is running (nothing answers on 127.0.0.1:" +
                   std::to_string(controlPort) + "). Start it first.");
        return 1;
    }
    if (!accepted) {
        output.err(timedOut ? std::string("The console did not answer in time.")
                            : std::string("The console closed the connection without an answer."));
        return 1;
    }
    return *accepted ? 0 : 1;
}

}  // namespace pantrix::tool
