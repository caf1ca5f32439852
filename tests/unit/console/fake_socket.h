// Scripted socket calls for the console link: each call is recorded in console_fakes::Events()
// and answers as the script says.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace fake_socket {

struct Script {
    bool startupSucceeds = true;
    std::uint64_t socket = 7;  // what socket() returns
    bool connectSucceeds = true;
    bool nonBlockingSucceeds = true;
    // Each receive copies the next text (at most the size asked for) and returns its length;
    // with none left it returns -1, as a non-blocking receive with no data does.
    std::deque<std::string> received;
};

Script& Current();
void Reset();

// The bytes of every send, in order (each entry is one call).
const std::deque<std::string>& Sent();

}  // namespace fake_socket
