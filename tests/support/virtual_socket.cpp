/*
 * Plays the console program's side of the connection from a script and a queue of timed arrivals.
 * WaitReadable moves virtual_os's clock to the next arrival or to its timeout; Receive only
 * compares the arrivals with that clock and does not move it. Reset clears the socket's state
 * alone: the clock, the events and the call count belong to virtual_os and have their own Reset.
 */
#include "virtual_socket.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>

#include "virtual_os.h"

namespace {

using std::chrono::milliseconds;

struct Arrival {
    milliseconds at;
    std::string bytes;
};

struct State {
    virtual_socket::Script script;
    // Kept in the order of the Arrive calls, not sorted by time, and only the front is looked at.
    // Arrivals have to be added earliest first: after one at 50, one at 20 could not be read
    // before 50.
    std::deque<Arrival> arrivals;
    std::optional<milliseconds> closedAt;
    std::vector<std::string> sent;
};

State& S() {
    static State state;
    return state;
}

void Note(const std::string& event) {
    ++virtual_os::Calls().net;
    virtual_os::Record(event);
}

// When the socket next reads as ready: the next bytes, or the peer's end.
std::optional<milliseconds> NextReady() {
    // Waiting bytes come before the peer's end, even if the end has the earlier time, to match
    // what Receive hands out.
    if (!S().arrivals.empty()) {
        return S().arrivals.front().at;
    }
    return S().closedAt;
}

}  // namespace

namespace virtual_socket {

void Reset() {
    S() = State();
}
Script& Current() {
    return S().script;
}
void Arrive(milliseconds at, std::string bytes) {
    S().arrivals.push_back({at, std::move(bytes)});
}
void CloseAt(milliseconds at) {
    S().closedAt = at;
}
const std::vector<std::string>& Sent() {
    return S().sent;
}

}  // namespace virtual_socket

namespace pantrix::net {

bool Startup() {
    Note("startup");
    return true;
}

Socket OpenStreamSocket() {
    Note("socket");
    return S().script.socket;
}

bool ConnectLoopback(Socket, std::uint16_t) {
    Note("connect");
    return S().script.blockingConnectSucceeds;
}

bool SetNonBlocking(Socket) {
    Note("non-blocking");
    return S().script.nonBlockingSucceeds;
}

void Close(Socket socket) {
    Note("close " + std::to_string(socket));
}

bool Send(Socket, const char* data, std::size_t size) {
    Note("send");
    S().sent.emplace_back(data, size);
    return !S().script.sendFails;
}

std::int32_t Receive(Socket, char* buffer, std::int32_t size) {
    Note("receive");
    const milliseconds now = virtual_os::Elapsed();
    if (!S().arrivals.empty() && S().arrivals.front().at <= now) {
        // One receive takes one arrival, so a test splits a message by calling Arrive twice. An
        // arrival has to fit the caller's buffer, since the whole entry leaves the queue here.
        const std::string bytes = std::move(S().arrivals.front().bytes);
        S().arrivals.pop_front();
        const std::size_t count = std::min(bytes.size(), static_cast<std::size_t>(size));
        std::memcpy(buffer, bytes.data(), count);
        return static_cast<std::int32_t>(count);
    }
    if (S().arrivals.empty() && S().closedAt && *S().closedAt <= now) {
        return 0;
    }
    return kNoData;
}

Readiness WaitReadable(Socket, std::int32_t timeout) {
    Note("wait " + std::to_string(timeout));
    // A failing wait returns at once, with the clock unmoved.
    if (S().script.waitFails) {
        return Readiness::Failed;
    }
    const milliseconds now = virtual_os::Elapsed();
    const std::optional<milliseconds> ready = NextReady();
    // At time 100 with a timeout of 50, bytes due at 130 move the clock by 30 and bytes due at 150
    // still count as readable; bytes due at 160 give a timeout at 150. Something already due would
    // give a negative step, which the max turns into 0 so that the clock can't run backwards.
    if (ready && *ready <= now + milliseconds(timeout)) {
        virtual_os::Advance(std::max(*ready - now, milliseconds(0)));
        return Readiness::Readable;
    }
    virtual_os::Advance(milliseconds(timeout));
    return Readiness::TimedOut;
}

// A new connection reaches a console program that has not closed anything yet.
ConnectProgress Answer(ConnectProgress progress) {
    // Drops an end set for a future time too, so a test that wants the new connection to close
    // calls CloseAt after the connect.
    if (progress == ConnectProgress::Connected) {
        S().closedAt.reset();
    }
    return progress;
}

ConnectProgress StartConnectLoopback(Socket, std::uint16_t) {
    Note("start connect");
    return Answer(S().script.connectStarts);
}

ConnectProgress CheckConnect(Socket) {
    Note("check connect");
    return Answer(S().script.connectChecks);
}

}  // namespace pantrix::net
