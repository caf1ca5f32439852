/*
 * Plays the console program's end of the link over real sockets. Handles are kept as 64-bit
 * numbers, so the header needs no system socket header, and H turns them back for each system
 * call. A test constructs the server, listens, lets the plug-in connect and calls Accept; Read,
 * Send and BytesPending work on that accepted connection. Accept and Read wait through
 * WaitReadable, so a missing peer ends in a time-out instead of a hang.
 */
#include "loopback_server.h"

#include <algorithm>
#include <stdexcept>

#if defined(_WIN32)
#include <winsock2.h>
using Handle = SOCKET;
using Length = int;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
using Handle = int;
using Length = socklen_t;
#endif

namespace loopback {
namespace {

// A failed POSIX accept returns -1, which widens to this same all-ones value, so Accept can
// compare with it directly.
constexpr std::uint64_t kNone = ~std::uint64_t{0};

Handle H(std::uint64_t socket) {
    return static_cast<Handle>(socket);
}

void CloseSocket(std::uint64_t socket) {
#if defined(_WIN32)
    closesocket(H(socket));
#else
    close(H(socket));
#endif
}

void StartSockets() {
#if defined(_WIN32)
    // The static runs WSAStartup once per process, however many servers are made; later calls just
    // look at the stored result.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) {
        throw std::runtime_error("WSAStartup failed");
    }
#endif
}

}  // namespace

std::size_t OpenSockets() {
    StartSockets();
    // Every handle value a socket of this process can have here is asked for its type; only an
    // open socket answers.
#if defined(_WIN32)
    constexpr std::uint64_t kStep = 4;
    // With a step of 4 this asks for 262144 handle values.
    constexpr std::uint64_t kLast = 1 << 20;
#else
    constexpr std::uint64_t kStep = 1;
    constexpr std::uint64_t kLast = 4096;
#endif
    std::size_t open = 0;
    for (std::uint64_t handle = kStep; handle <= kLast; handle += kStep) {
        int type = 0;
        Length length = sizeof(type);
        open +=
            getsockopt(H(handle), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0
                ? 1
                : 0;
    }
    return open;
}

// A waiting connection or a closed peer also counts as readable. A failing select returns -1 and
// so gives false, just like a time-out.
bool WaitReadable(std::uint64_t socket, int milliseconds) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(H(socket), &readable);
    timeval timeout{};
    timeout.tv_sec = milliseconds / 1000;
    // 1500 ms becomes 1 s and 500000 us; 0 ms makes select return at once.
    timeout.tv_usec = (milliseconds % 1000) * 1000;
    return select(static_cast<int>(H(socket)) + 1, &readable, nullptr, nullptr, &timeout) > 0;
}

Server::Server(bool listening) : listener_(kNone), client_(kNone) {
    StartSockets();
    listener_ = static_cast<std::uint64_t>(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system pick a free port; getsockname then writes the chosen one into
    // address.
    address.sin_port = 0;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    Length length = sizeof address;
    if (bind(H(listener_), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(H(listener_), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot bind a loopback port");
    }
    port_ = ntohs(address.sin_port);
    if (listening) {
        Listen();
    }
}

Server::~Server() {
    CloseClient();
    CloseSocket(listener_);
}

void Server::Listen() {
    if (listen(H(listener_), 4) != 0) {
        throw std::runtime_error("cannot listen");
    }
}

bool Server::Accept() {
    if (!WaitReadable(listener_, 30000)) {
        return false;
    }
    // Replaces the stored handle, so call CloseClient before accepting another connection.
    client_ = static_cast<std::uint64_t>(accept(H(listener_), nullptr, nullptr));
    return client_ != kNone;
}

bool Server::ConnectionPending() {
    return WaitReadable(listener_, 0);
}

std::string Server::Read(std::size_t count) {
    std::string bytes;
    char chunk[4096];
    while (bytes.size() < count && WaitReadable(client_, 30000)) {
        // Asks for no more than is still missing, so extra bytes stay in the socket for
        // BytesPending to find. With count 48 and 30 bytes read, the next recv asks for 18. The 30
        // s wait starts again for each piece.
        const std::size_t wanted = std::min(sizeof chunk, count - bytes.size());
        const auto got = recv(H(client_), chunk, static_cast<int>(wanted), 0);
        if (got <= 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

bool Server::BytesPending() {
    return WaitReadable(client_, 0);
}

void Server::Send(std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const auto n =
            send(H(client_), bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0) {
            throw std::runtime_error("send to the plug-in failed");
        }
        // send may take just part of the bytes, so the loop goes on from the first one not yet
        // taken.
        sent += static_cast<std::size_t>(n);
    }
}

void Server::CloseClient() {
    if (client_ != kNone) {
        CloseSocket(client_);
        // Marks the handle as gone, so the destructor does not close it a second time.
        client_ = kNone;
    }
}

}  // namespace loopback
