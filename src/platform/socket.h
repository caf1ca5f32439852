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

// One send call with flags 0 (and no broken-pipe signal). False only when the connection is gone
// for good (reset, aborted, shut down or not connected); a partial send or a full buffer is true.
bool Send(Socket socket, const char* data, std::size_t size);

// What a receive answers besides a byte count (> 0) or the peer's end (0).
inline constexpr std::int32_t kNoData = -1;  // nothing to read yet, or interrupted: try later
inline constexpr std::int32_t kBroken = -2;  // any other error: the socket will never read again

// One receive call with flags 0: the byte count, 0 at the peer's end, kNoData or kBroken.
std::int32_t Receive(Socket socket, char* buffer, std::int32_t size);

enum class Readiness {
    Readable,  // data, or the peer's end, is waiting
    TimedOut,
    Failed,  // the socket cannot be waited on
};

// Waits at most `milliseconds` (0: just looks) until the socket has something to read.
Readiness WaitReadable(Socket socket, std::int32_t milliseconds);

enum class ConnectProgress { Connected, Pending, Failed };

// Starts a connect to 127.0.0.1:port on a non-blocking socket, without waiting for the outcome.
ConnectProgress StartConnectLoopback(Socket socket, std::uint16_t port);

// Where a connect that StartConnectLoopback left pending stands now, without waiting.
ConnectProgress CheckConnect(Socket socket);

}  // namespace pantrix::net
