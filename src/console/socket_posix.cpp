// BSD socket definition of the console link's socket calls, for the native build and its tests.
#if !defined(_WIN32)

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "console/socket.h"

namespace pantrix::net {
namespace {

int Handle(Socket socket) {
    return static_cast<int>(socket);
}

}  // namespace

bool Startup() {
    return true;
}

Socket OpenStreamSocket() {
    // -1 widens to the same all-ones value as Winsock's INVALID_SOCKET.
    return static_cast<Socket>(static_cast<std::int64_t>(::socket(AF_INET, SOCK_STREAM, 0)));
}

bool ConnectLoopback(Socket socket, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return ::connect(Handle(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
           0;
}

bool SetNonBlocking(Socket socket) {
    const int flags = ::fcntl(Handle(socket), F_GETFL);
    return flags != -1 && ::fcntl(Handle(socket), F_SETFL, flags | O_NONBLOCK) == 0;
}

void Close(Socket socket) {
    ::close(Handle(socket));
}

void Send(Socket socket, const char* data, std::size_t size) {
    // A peer that has gone must not raise SIGPIPE in the host.
    static_cast<void>(::send(Handle(socket), data, size, MSG_NOSIGNAL));
}

std::int32_t Receive(Socket socket, char* buffer, std::int32_t size) {
    return static_cast<std::int32_t>(
        ::recv(Handle(socket), buffer, static_cast<std::size_t>(size), 0));
}

}  // namespace pantrix::net

#endif
