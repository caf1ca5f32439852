// Where the player stands, as the automatic refill looks at it on every pass.
#pragma once

#include <cstdint>
#include <optional>

namespace pantrix {

struct CampReach {
    std::optional<std::uint32_t> stage;  // empty when the stage cannot be read
    // In stages 101 to 199: within Range of one of the stage's camp supply points, by the same
    // rule as the supply point check. False anywhere else and when the position cannot be read.
    bool inReach = false;
};

// One look, by guarded loads only: a link is checked with a system call only when it leads
// somewhere new, and the position is read only in stages 101 to 199. The stage's points are taken
// from both lists once per stage, configuration load and camp change, so a look allocates nothing.
CampReach LookAtCamp();

// Forgets the checked links and the stage's points (tests start from a clean state).
void ResetCampReach();

}  // namespace pantrix
