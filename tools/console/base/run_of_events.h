// One line for a run of events, so that a flood fills no screen.
#pragma once

#include <chrono>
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

}  // namespace pantrix::tool
