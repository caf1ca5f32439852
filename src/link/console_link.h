// The TCP link to the console program and the reports echoed over it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "log/log.h"
#include "platform/os.h"
#include "platform/socket.h"

namespace pantrix {

struct ConsoleLink {
    std::uint64_t socket = 0;  // whatever socket() returned, the invalid value included
    bool connected = false;    // written by the worker; only ConsoleReconnect ever clears it
    // The peer has closed (a receive returned 0) or the socket failed for good. Such a socket
    // reads as ready for ever, so nothing may wait on it.
    bool broken = false;
    // With ConsoleReconnect: the connect under way, if any, and when the last try began.
    net::Socket pending = net::kInvalidSocket;
    os::Clock::time_point lastTry{};
    // When the link last came up, and how many links in a row ended soon after: a console program
    // that accepts and closes at once is tried again after ever longer pauses.
    os::Clock::time_point upSince{};
    int shortLinks = 0;
};

extern ConsoleLink g_consoleLink;

// The console program's port on 127.0.0.1.
inline constexpr std::uint16_t kConsolePort = 50382;

// Opens the link to 127.0.0.1:kConsolePort; true when it is up. Stores the socket in
// g_consoleLink but leaves its connected flag to the caller. Logs each step; never retries. A
// socket that did not come up is closed, and the stored socket becomes the invalid value.
bool ConnectConsole();

// ConnectConsole on another loopback port (tests).
bool ConnectConsoleTo(std::uint16_t port);

// Logs the message at level 1 and, while the link is up, sends it to the console program in one
// send, whatever the log threshold. A send that finds the connection gone marks the link broken;
// any other outcome passes silently. Never throws: a line or echo it cannot write is dropped and
// counted (DroppedLines), and the caller goes on as if it had been written.
void Report(std::string message) noexcept;

// Report of a message given in parts (C strings, strings, string views, 32-bit integers in
// decimal), joined here, so that not even building the message throws to the caller.
template <class... Parts>
void Report(const Parts&... parts) noexcept {
    std::string message;
    if (JoinParts(message, parts...)) {
        Report(std::move(message));
    }
}

// While a lead is set, every report that begins with the "[Pantrix] " tag gets it right after the
// tag: "[Pantrix] Arrived at camp: Pantrix form Set5 [Kit]". A run that nobody asked for says so
// on each of its lines, and none of them reads as the answer to a command. nullptr: no lead.
void SetReportLead(const char* lead);

// Logs a line that only the log shows (an item's storage line), led as a report would be; never
// throws, as Report.
void LogLed(std::string message) noexcept;

// LogLed of a message given in parts, joined here as Report's are.
template <class... Parts>
void LogLed(const Parts&... parts) noexcept {
    std::string message;
    if (JoinParts(message, parts...)) {
        LogLed(std::move(message));
    }
}

// What one report puts on the wire: "console " and the message's bytes, with no terminator; a
// "console " inside the message goes as "console\x20", so that the wire holds "console " only at
// the start of each report (the log line keeps the message as it is).
std::string ReportWireBytes(std::string_view message);

}  // namespace pantrix
