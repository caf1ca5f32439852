// Stand-ins for the steps the worker calls; each records its call in the virtual OS's event list.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>

namespace fake_steps {

struct Script {
    bool connectResult = true;
    std::deque<bool> detectResults;  // answered in turn; true once empty
    std::function<void()> onPoll;    // run inside PollConsoleCommands
    std::function<void()> onLoadConfiguration;
    bool detectThrows = false;      // the first detection throws std::runtime_error
    bool takeBackPending = false;   // ContinueTakeBack records its call only while one waits
    bool consoleReconnect = false;  // what the early read of the settings file answers
    bool commandInWait = false;     // the next pass's wait serves one command
};

Script& Current();
void Reset();

}  // namespace fake_steps
