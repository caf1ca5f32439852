// The console link's socket calls on virtual_os's clock: bytes the console program sends at
// chosen times, a peer that closes, scripted connects. Each call is counted in
// virtual_os::Calls().net and, while events are kept, recorded in virtual_os::Events().
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/socket.h"

namespace virtual_socket {

struct Script {
    std::uint64_t socket = 7;             // what each socket() returns
    bool blockingConnectSucceeds = true;  // the first, blocking connect
    bool nonBlockingSucceeds = true;
    pantrix::net::ConnectProgress connectStarts = pantrix::net::ConnectProgress::Pending;
    pantrix::net::ConnectProgress connectChecks = pantrix::net::ConnectProgress::Connected;
    bool waitFails = false;  // every wait answers Failed
    bool sendFails = false;  // every send finds the connection gone
};

// Script defaults, nothing sent, nothing arrived, the peer open.
void Reset();
Script& Current();

// The console program sends `bytes`; they arrive `at` on the virtual clock.
void Arrive(std::chrono::milliseconds at, std::string bytes);
// The console program closes its end `at`: once the bytes before it are read, a receive answers 0,
// until a new connect succeeds.
void CloseAt(std::chrono::milliseconds at);

// The bytes of each send, in order.
const std::vector<std::string>& Sent();

}  // namespace virtual_socket
