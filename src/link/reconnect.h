// Bringing the console link back while it is down, for players who start the console program
// after the game (the ConsoleReconnect setting).
#pragma once

#include <chrono>
#include <cstdint>

namespace pantrix {

// A new try at most this often, counted from the start of the previous one or from the end of
// the last link; a connect still under way after this is given up.
inline constexpr std::chrono::milliseconds kConsoleRetryEvery{5000};
// After each link in a row that ended within kConsoleLinkLasted the pause doubles, up to this.
inline constexpr std::chrono::milliseconds kConsoleRetryLongest{60000};
inline constexpr std::chrono::milliseconds kConsoleLinkLasted{30000};

// The pause before the next try: kConsoleRetryEvery, doubled for each short link after the first.
std::chrono::milliseconds ConsoleRetryPause(int shortLinks);

// One step towards a live link, never waiting: drops a broken link (and any socket the new one
// replaces), completes or gives up on the connect under way, or starts a non-blocking connect
// once the pause since the last try or the end of the last link is over. Logs
// "[Pantrix] [Console] Success" when the link comes up, nothing for a failed try. Does nothing
// while the link is live.
void KeepConsoleLink();

// KeepConsoleLink towards another loopback port (tests).
void KeepConsoleLinkTo(std::uint16_t port);

}  // namespace pantrix
