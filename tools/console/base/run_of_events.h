// One line for a run of events, so that a flood fills no screen.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace pantrix::tool {

/// One line for a run of events: the first in a run, where a run ends once none has come for
/// `gap`.
class RunOfEvents {
  public:
    explicit RunOfEvents(std::chrono::steady_clock::duration gap) : gap_(gap) {}
    /// True when this event starts a run.
    bool Starts(std::chrono::steady_clock::time_point now);
    void End() { last_.reset(); }

  private:
    std::chrono::steady_clock::duration gap_;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

/// At most one line a period: the first event after a quiet period gets its line at once, and
/// the events held back meanwhile are counted into the next line.
class LinePerPeriod {
  public:
    explicit LinePerPeriod(std::chrono::steady_clock::duration period) : period_(period) {}
    /// The events held back since the last line when this one gets a line; nothing otherwise.
    std::optional<std::size_t> Admit(std::chrono::steady_clock::time_point now);

  private:
    std::chrono::steady_clock::duration period_;
    std::optional<std::chrono::steady_clock::time_point> last_;
    std::size_t held_ = 0;
};

}  // namespace pantrix::tool
