/*
 * Both classes measure against a time the caller passes in: the first from the latest event, the
 * second from the latest one admitted.
 */
#include "base/run_of_events.h"

#include <utility>

namespace pantrix::tool {

bool RunOfEvents::Starts(std::chrono::steady_clock::time_point now) {
    const bool starts = !last_ || now - *last_ >= gap_;
    last_ = now;
    return starts;
}

std::optional<std::size_t> LinePerPeriod::Admit(std::chrono::steady_clock::time_point now) {
    if (last_ && now - *last_ < period_) {
        ++held_;
        return std::nullopt;
    }
    last_ = now;
    return std::exchange(held_, 0);
}

}  // namespace pantrix::tool
