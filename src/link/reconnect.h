// Bringing the console link back while it is down, for players who start the console program
// after the game (the ConsoleReconnect setting).
#pragma once

#include <chrono>
#include <cstdint>

namespace pantrix {

// A new try at most this often, counted from the start of the previous one.
inline constexpr std::chrono::milliseconds kConsoleRetryEvery{5000};

// One step towards a live link, never waiting: drops a broken link, completes or gives up on the
// connect under way, or starts a non-blocking connect when the last try is kConsoleRetryEvery
// old. Logs "[Pantrix] [Console] Success" when the link comes up, nothing for a failed try. Does
// nothing while the link is live.
void KeepConsoleLink();

// KeepConsoleLink towards another loopback port (tests).
void KeepConsoleLinkTo(std::uint16_t port);

}  // namespace pantrix
