// The camp supply point rule as a verdict, without a message: the refill reports it, a preview
// only tells it.
#pragma once

namespace pantrix {

enum class SupplyPointVerdict {
    Allowed,             // the rule is off, does not apply in this stage, or a point is in reach
    TooFar,              // no supply point of the stage in reach (or none listed)
    StageUnreadable,     // the current stage could not be read
    PositionUnreadable,  // the player's position could not be read
};

// Resolves the stage id and position chains again before reading them; reports nothing.
SupplyPointVerdict CheckSupplyPoint();

}  // namespace pantrix
