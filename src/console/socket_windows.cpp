// Winsock definition of the console link's socket calls.
#if defined(_WIN32)

#include <winsock2.h>

#include <climits>

#include "console/socket.h"

namespace pantrix::net {
namespace {

SOCKET Handle(Socket socket) {
    return static_cast<SOCKET>(socket);
}

}  // namespace

// Must succeed before the other calls here are used, since Winsock refuses socket calls until it
// is started. WSAStartup returns its error code directly, 0 meaning success.
bool Startup() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

Socket OpenStreamSocket() {
    return static_cast<Socket>(::socket(AF_INET, SOCK_STREAM, 0));
}

bool ConnectLoopback(Socket socket, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return ::connect(Handle(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
           SOCKET_ERROR;
}

bool SetNonBlocking(Socket socket) {
    // Any nonzero argument to FIONBIO switches blocking off.
    u_long nonBlocking = 1;
    return ioctlsocket(Handle(socket), FIONBIO, &nonBlocking) == 0;
}

void Close(Socket socket) {
    closesocket(Handle(socket));
}

void Send(Socket socket, const char* data, std::size_t size) {
    // Winsock takes the length as an int, so a larger size is capped and the bytes beyond INT_MAX
    // are not sent.
    const int length = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    ::send(Handle(socket), data, length, 0);
}

// On a non-blocking socket the result is also negative when no data is waiting, so it does not by
// itself mean a lost connection.
std::int32_t Receive(Socket socket, char* buffer, std::int32_t size) {
    return ::recv(Handle(socket), buffer, size, 0);
}

}  // namespace pantrix::net

#endif
