// Winsock definition of the console link's socket calls.
#if defined(_WIN32)

#include <winsock2.h>

#include <climits>

#include "platform/socket.h"

namespace pantrix::net {
namespace {

SOCKET Handle(Socket socket) {
    return static_cast<SOCKET>(socket);
}

// Port and address are stored in network byte order, which htons produces and inet_addr already
// returns.
sockaddr_in LoopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return address;
}

// WSAEWOULDBLOCK is absent on purpose of the contract: a full buffer is no lost connection, so
// Send still answers true.
bool IsGone(int error) {
    return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAENOTCONN ||
           error == WSAESHUTDOWN || error == WSAENOTSOCK || error == WSAENETRESET;
}

// select's time-out in whole microseconds.
timeval Timeout(std::int32_t milliseconds) {
    // The remainder goes into tv_usec, which stays below one million: 1500 ms becomes 1 s and
    // 500000 µs.
    timeval timeout{};
    timeout.tv_sec = milliseconds / 1000;
    timeout.tv_usec = (milliseconds % 1000) * 1000;
    return timeout;
}

}  // namespace

// Must succeed before the other calls here, since Winsock refuses socket calls until it has been
// started.
bool Startup() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

Socket OpenStreamSocket() {
    return static_cast<Socket>(::socket(AF_INET, SOCK_STREAM, 0));
}

bool ConnectLoopback(Socket socket, std::uint16_t port) {
    const sockaddr_in address = LoopbackAddress(port);
    return ::connect(Handle(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
           SOCKET_ERROR;
}

bool SetNonBlocking(Socket socket) {
    u_long nonBlocking = 1;
    return ioctlsocket(Handle(socket), FIONBIO, &nonBlocking) == 0;
}

// A Winsock handle is not a C runtime file descriptor, so it needs closesocket rather than close.
void Close(Socket socket) {
    closesocket(Handle(socket));
}

bool Send(Socket socket, const char* data, std::size_t size) {
    // Winsock takes an int length. A size of 3000000000 is cut to 2147483647 instead of turning
    // negative, and the shorter send counts as a partial one.
    const int length = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    return ::send(Handle(socket), data, length, 0) != SOCKET_ERROR || !IsGone(WSAGetLastError());
}

std::int32_t Receive(Socket socket, char* buffer, std::int32_t size) {
    const int count = ::recv(Handle(socket), buffer, size, 0);
    if (count != SOCKET_ERROR) {
        return count;
    }
    // Read straight after the failed call, because another Winsock call could replace the thread's
    // last error.
    const int error = WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR ? kNoData : kBroken;
}

Readiness WaitReadable(Socket socket, std::int32_t milliseconds) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Handle(socket), &readable);
    timeval timeout = Timeout(milliseconds);
    // Winsock ignores the first argument, so 0 will do. A connection closed by the peer also
    // counts as readable, and Receive then reports the end.
    const int result = ::select(0, &readable, nullptr, nullptr, &timeout);
    if (result == SOCKET_ERROR) {
        return WSAGetLastError() == WSAEINTR ? Readiness::TimedOut : Readiness::Failed;
    }
    return result == 0 ? Readiness::TimedOut : Readiness::Readable;
}

ConnectProgress StartConnectLoopback(Socket socket, std::uint16_t port) {
    const sockaddr_in address = LoopbackAddress(port);
    if (::connect(Handle(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
        SOCKET_ERROR) {
        return ConnectProgress::Connected;
    }
    const int error = WSAGetLastError();
    // Winsock normally answers WSAEWOULDBLOCK for a connect begun on a non-blocking socket, where
    // POSIX gives EINPROGRESS.
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS ? ConnectProgress::Pending
                                                              : ConnectProgress::Failed;
}

ConnectProgress CheckConnect(Socket socket) {
    // Winsock reports a connect that succeeded as writable and one that failed as an exception.
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(Handle(socket), &writable);
    FD_SET(Handle(socket), &failed);
    timeval now = Timeout(0);
    // Both sets are needed: with the writable set alone, a refused connect would keep giving 0 and
    // look pending for ever. The zero time-out makes this a look, not a wait.
    const int result = ::select(0, nullptr, &writable, &failed, &now);
    if (result == 0) {
        return ConnectProgress::Pending;
    }
    // The exception set is tested before success is considered, so a socket found in it is Failed
    // whatever the writable set says.
    if (result == SOCKET_ERROR || FD_ISSET(Handle(socket), &failed)) {
        return ConnectProgress::Failed;
    }
    int error = 0;
    int length = sizeof error;
    const bool known = ::getsockopt(Handle(socket), SOL_SOCKET, SO_ERROR,
                                    reinterpret_cast<char*>(&error), &length) == 0;
    // Success needs a readable SO_ERROR of 0; when the option cannot be read, the outcome is
    // unknown and counts as Failed.
    return known && error == 0 ? ConnectProgress::Connected : ConnectProgress::Failed;
}

}  // namespace pantrix::net

#endif
