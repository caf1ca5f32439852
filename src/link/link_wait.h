// The main loop's wait, which a command on the console link ends early.
#pragma once

#include <chrono>

#include "link/console_link.h"

namespace pantrix {

enum class PassWait {
    OnSocket,  // a live link: wake as soon as the console program sends something
    Sleep,     // no link, a broken one, or one that never became non-blocking: a plain sleep
};

PassWait ChoosePassWait(const ConsoleLink& link);

// Waits `duration` on the steady clock. While the link is live, the first data that arrives
// meanwhile makes `serve` run at once (it receives and carries out one command); the rest of the
// time is a plain sleep, so commands still cost at most one receive per wait. Never spins: a
// socket that fails or whose peer has gone is slept past, not waited on.
void WaitForConsole(std::chrono::milliseconds duration, void (*serve)());

}  // namespace pantrix
