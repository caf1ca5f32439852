#include "base/run_of_events.h"

namespace pantrix::tool {

bool RunOfEvents::Starts(std::chrono::steady_clock::time_point now) {
    const bool starts = !last_ || now - *last_ >= gap_;
    last_ = now;
    return starts;
}

}  // namespace pantrix::tool
