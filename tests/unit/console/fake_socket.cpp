/*
 * Answers the plug-in's socket calls from a shared script, with no network involved. Each call
 * first writes an event to the list the other console fakes use, so a test sees socket calls in
 * order among saves and refills. Sent bytes are kept in a list of their own. Reset restores the
 * script and empties that list but leaves the events, which console_fakes::Reset clears.
 */
#include "fake_socket.h"

#include <algorithm>
#include <cstring>

#include "console_fakes.h"
#include "platform/socket.h"

namespace fake_socket {
namespace {

std::deque<std::string>& SentCalls() {
    static std::deque<std::string> sent;
    return sent;
}

void Record(const std::string& event) {
    console_fakes::Events().push_back(event);
}

}  // namespace

Script& Current() {
    static Script script;
    return script;
}

void Reset() {
    // A new Script brings back the defaults: every step succeeds, the socket is 7 and nothing
    // waits to be received.
    Current() = Script();
    SentCalls().clear();
}

const std::deque<std::string>& Sent() {
    return SentCalls();
}

}  // namespace fake_socket

namespace pantrix::net {

bool Startup() {
    fake_socket::Record("startup");
    return fake_socket::Current().startupSucceeds;
}

Socket OpenStreamSocket() {
    fake_socket::Record("socket");
    return fake_socket::Current().socket;
}

bool ConnectLoopback(Socket socket, std::uint16_t port) {
    fake_socket::Record("connect " + std::to_string(socket) + " port " + std::to_string(port));
    return fake_socket::Current().connectSucceeds;
}

bool SetNonBlocking(Socket socket) {
    fake_socket::Record("non-blocking " + std::to_string(socket));
    return fake_socket::Current().nonBlockingSucceeds;
}

void Close(Socket socket) {
    fake_socket::Record("close " + std::to_string(socket));
}

bool Send(Socket socket, const char* data, std::size_t size) {
    fake_socket::Record("send " + std::to_string(socket));
    fake_socket::SentCalls().emplace_back(data, size);
    return true;
}

// One call uses up one queued text, even when it is longer than the buffer: with size 512, a text
// of 600 bytes gives 512 and the other 88 are dropped. An empty queued text returns 0, which is
// how a real receive reports that the peer has closed.
std::int32_t Receive(Socket socket, char* buffer, std::int32_t size) {
    fake_socket::Record("receive " + std::to_string(socket) + " up to " + std::to_string(size));
    auto& queue = fake_socket::Current().received;
    if (queue.empty()) {
        return kNoData;
    }
    // Moved out before pop_front, which destroys the queue's element.
    const std::string text = std::move(queue.front());
    queue.pop_front();
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size));
    std::memcpy(buffer, text.data(), count);
    return static_cast<std::int32_t>(count);
}

}  // namespace pantrix::net
