// BSD socket definition of the console link's socket calls, for the native build and its tests.
#if !defined(_WIN32)

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/socket.h"

namespace pantrix::net {
namespace {

// Narrowing turns kInvalidSocket back into -1, which the system calls reject with EBADF.
int Handle(Socket socket) {
    return static_cast<int>(socket);
}

// Both fields are in network byte order: htons stores port 80 as the bytes 00 50, and inet_addr
// already returns that order.
sockaddr_in LoopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return address;
}

// Errors after which no later send can succeed. Those not listed, such as EAGAIN for a full
// buffer, make Send answer true.
bool IsGone(int error) {
    return error == ECONNRESET || error == ECONNABORTED || error == EPIPE || error == ENOTCONN ||
           error == ESHUTDOWN || error == EBADF || error == ENOTSOCK;
}

}  // namespace

// BSD sockets need no start-up for the process; this keeps the caller's sequence the same on both
// platforms.
bool Startup() {
    return true;
}

Socket OpenStreamSocket() {
    // -1 widens to the same all-ones value as Winsock's INVALID_SOCKET.
    return static_cast<Socket>(static_cast<std::int64_t>(::socket(AF_INET, SOCK_STREAM, 0)));
}

bool ConnectLoopback(Socket socket, std::uint16_t port) {
    const sockaddr_in address = LoopbackAddress(port);
    return ::connect(Handle(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
           0;
}

bool SetNonBlocking(Socket socket) {
    // The current flags are read first so that O_NONBLOCK is added to them; setting it alone would
    // clear the others.
    const int flags = ::fcntl(Handle(socket), F_GETFL);
    return flags != -1 && ::fcntl(Handle(socket), F_SETFL, flags | O_NONBLOCK) == 0;
}

void Close(Socket socket) {
    ::close(Handle(socket));
}

bool Send(Socket socket, const char* data, std::size_t size) {
    // A peer that has gone must not raise SIGPIPE in the host.
    return ::send(Handle(socket), data, size, MSG_NOSIGNAL) >= 0 || !IsGone(errno);
}

// `size` must be above 0: a zero-length receive also answers 0, which callers would take for the
// peer's end.
std::int32_t Receive(Socket socket, char* buffer, std::int32_t size) {
    const auto count = ::recv(Handle(socket), buffer, static_cast<std::size_t>(size), 0);
    if (count >= 0) {
        return static_cast<std::int32_t>(count);
    }
    // EAGAIN and EWOULDBLOCK may be different values on some systems, so both are tested.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kNoData : kBroken;
}

Readiness WaitReadable(Socket socket, std::int32_t milliseconds) {
    pollfd entry{Handle(socket), POLLIN, 0};
    const int result = ::poll(&entry, 1, milliseconds);
    // An interrupted wait counts as a time-out, so TimedOut can come before the full time has
    // passed.
    if (result == 0 || (result < 0 && errno == EINTR)) {
        return Readiness::TimedOut;
    }
    // POLLHUP and POLLERR without POLLIN still mean a receive would answer at once.
    return result > 0 && (entry.revents & POLLNVAL) == 0 ? Readiness::Readable : Readiness::Failed;
}

ConnectProgress StartConnectLoopback(Socket socket, std::uint16_t port) {
    const sockaddr_in address = LoopbackAddress(port);
    if (::connect(Handle(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
        0) {
        return ConnectProgress::Connected;
    }
    // A connect interrupted by a signal goes on in the background, so EINTR is pending just like
    // EINPROGRESS, and CheckConnect finds its outcome.
    return errno == EINPROGRESS || errno == EINTR ? ConnectProgress::Pending
                                                  : ConnectProgress::Failed;
}

ConnectProgress CheckConnect(Socket socket) {
    // A pending connect becomes writable when it ends, whether it succeeded or failed; with a zero
    // time-out, poll only looks.
    pollfd entry{Handle(socket), POLLOUT, 0};
    const int result = ::poll(&entry, 1, 0);
    if (result == 0) {
        return ConnectProgress::Pending;
    }
    // Writability alone does not tell success, so SO_ERROR supplies the connect's own result: a
    // refused one gives ECONNREFUSED here and ends as Failed. Reading the option also clears it,
    // so a later call cannot count on seeing the same error.
    int error = 0;
    socklen_t length = sizeof error;
    if (result < 0 || ::getsockopt(Handle(socket), SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
        error != 0 || (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        return ConnectProgress::Failed;
    }
    return ConnectProgress::Connected;
}

}  // namespace pantrix::net

#endif
