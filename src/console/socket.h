// The few socket calls of the console link: Winsock on Windows, BSD sockets elsewhere (tests).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pantrix::net {

// A socket handle as ConsoleLink stores it.
using Socket = std::uint64_t;

// What socket() returns on failure (INVALID_SOCKET; -1 widened on POSIX).
inline constexpr Socket kInvalidSocket = ~Socket{0};

// Winsock 2.2 start-up; true when the library is ready.
bool Startup();

// An IPv4 stream socket in blocking mode, or kInvalidSocket.
Socket OpenStreamSocket();

// Connects to 127.0.0.1:port, waiting for the outcome; true when connected.
bool ConnectLoopback(Socket socket, std::uint16_t port);

// True when the socket is now non-blocking.
bool SetNonBlocking(Socket socket);

void Close(Socket socket);

// One send call with flags 0 (and no broken-pipe signal); the result is not reported.
void Send(Socket socket, const char* data, std::size_t size);

// One receive call with flags 0; the byte count, 0 at the peer's end, negative on error.
std::int32_t Receive(Socket socket, char* buffer, std::int32_t size);

}  // namespace pantrix::net
