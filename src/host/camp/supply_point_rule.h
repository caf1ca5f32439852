// The camp supply point rule: as a verdict without a message (a preview only tells it), and as
// the check before a refill or an undo, which reports it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "config/supply_points.h"
#include "host/camp/camp_point.h"

namespace pantrix {

enum class SupplyPointVerdict {
    Allowed,             // the rule is off, does not apply in this stage, or a point is in reach
    TooFar,              // no supply point of the stage in reach (or none listed)
    StageUnreadable,     // the current stage could not be read
    PositionUnreadable,  // the player's position could not be read
};

// Resolves the stage id and position chains again before reading them; reports nothing. The
// points are those of StageCoordList.json and then PantrixCamps.json.
SupplyPointVerdict CheckSupplyPoint();

// What the check read, for the line that follows a TooFar verdict.
struct SupplyPointLook {
    std::uint32_t stage = 0;
    std::optional<Position> position;  // the last reading, when it was taken and is finite
};
SupplyPointVerdict CheckSupplyPoint(SupplyPointLook& look);
// The check before a refill or an undo: false, reported, when `run` (report_text::kRefill or
// kUndo) must not run; a stage or position that cannot be read skips that run by its name.
// Resolves the stage id and position chains again before reading them.
bool IsNearSupplyPoint(std::string_view run);

}  // namespace pantrix
