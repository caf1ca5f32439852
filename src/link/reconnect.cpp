/*
 * Moves the console link forward by one step per call, with all state between calls kept in
 * g_consoleLink. A broken link is dropped and counted as short or lasting, Finish checks a connect
 * under way, and Start begins a new one once the pause is over. Both reach a live link through Up,
 * which installs the socket.
 */
#include "link/reconnect.h"

#include <algorithm>

#include "link/console_link.h"
#include "log/log.h"
#include "platform/os.h"
#include "platform/socket.h"

namespace pantrix {
namespace {

// Zero is passed over too: the link's socket holds it before one was ever opened.
void Drop(net::Socket& socket) {
    if (socket != net::kInvalidSocket && socket != 0) {
        net::Close(socket);
    }
    socket = net::kInvalidSocket;
}

void Up(net::Socket socket) {
    // Without this test a socket already installed would be closed and then marked live.
    if (g_consoleLink.socket != socket) {
        Drop(g_consoleLink.socket);
    }
    g_consoleLink.socket = socket;
    g_consoleLink.upSince = os::Now();
    g_consoleLink.connected = true;
    g_consoleLink.broken = false;
    LogInfo("[Pantrix] [Console] Success");
}

// A connect that neither succeeded nor failed by the next try is given up.
void Finish(ConsoleLink& link, os::Clock::time_point now) {
    switch (net::CheckConnect(link.pending)) {
        case net::ConnectProgress::Connected:
            Up(link.pending);
            link.pending = net::kInvalidSocket;
            return;
        case net::ConnectProgress::Pending:
            if (now - link.lastTry < kConsoleRetryEvery) {
                return;
            }
            [[fallthrough]];
        case net::ConnectProgress::Failed:
            Drop(link.pending);
            return;
    }
}

void Start(ConsoleLink& link, std::uint16_t port, os::Clock::time_point now) {
    // Set before anything can fail, so a failed try also waits out the pause.
    link.lastTry = now;
    // Non-blocking before the connect, so that no try holds up the worker.
    net::Socket socket = net::OpenStreamSocket();
    if (socket == net::kInvalidSocket) {
        return;
    }
    if (!net::SetNonBlocking(socket)) {
        Drop(socket);
        return;
    }
    switch (net::StartConnectLoopback(socket, port)) {
        case net::ConnectProgress::Connected:
            Up(socket);
            return;
        case net::ConnectProgress::Pending:
            link.pending = socket;
            return;
        case net::ConnectProgress::Failed:
            Drop(socket);
            return;
    }
}

}  // namespace

std::chrono::milliseconds ConsoleRetryPause(int shortLinks) {
    std::chrono::milliseconds pause = kConsoleRetryEvery;
    // 0 or 1 short links give 5 s, 2 give 10 s, 4 give 40 s; 5 reach 80 s, cut to 60 s. Stopping
    // at the limit also keeps a large count from overflowing the pause.
    for (int i = 1; i < shortLinks && pause < kConsoleRetryLongest; ++i) {
        pause *= 2;
    }
    return std::min(pause, kConsoleRetryLongest);
}

void KeepConsoleLink() {
    KeepConsoleLinkTo(kConsolePort);
}

void KeepConsoleLinkTo(std::uint16_t port) {
    ConsoleLink& link = g_consoleLink;
    if (link.connected && !link.broken) {
        return;
    }
    const auto now = os::Now();
    if (link.connected) {
        // The console program has gone, most likely to be started again; one that closed soon
        // after accepting may do so again and is given ever longer pauses.
        Drop(link.socket);
        link.connected = false;
        link.broken = false;
        // A link that lasted 30 s or more sets the count back to 0; one of 29 s adds to it.
        link.shortLinks = now - link.upSince < kConsoleLinkLasted ? link.shortLinks + 1 : 0;
        link.lastTry = now;
    }
    if (link.pending != net::kInvalidSocket) {
        Finish(link, now);
        if (link.pending != net::kInvalidSocket || link.connected) {
            return;
        }
    }
    // A connect given up just above after 5 s is followed by a new one in this same call if the
    // pause is 5 s, but not if it is 20 s.
    if (now - link.lastTry >= ConsoleRetryPause(link.shortLinks)) {
        Start(link, port, now);
    }
}

}  // namespace pantrix
