// How far the player stands from a stage's camps, by the supply point rule's measure, and the
// words for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/supply_points.h"
#include "host/camp/camp_point.h"

namespace pantrix {

// The rule's measure: the largest of the three axis distances.
float CampDistance(const Position& player, const SupplyPoint& point);

// The point of `points` nearest to the player by that measure, the first of equals; nothing when
// there are none.
std::optional<std::size_t> NearestCamp(const std::vector<SupplyPoint>& points,
                                       const Position& player);

// "[1250.0, 35.5, -800.0]": one decimal each.
std::string PointText(float x, float y, float z);

// A distance rounded up to a whole unit: "812".
std::string UnitsText(float distance);

// Where the player stands, read afresh through the player chains; only reads. The position is
// read only when the stage was, and is empty when unreadable or not finite.
struct PlayerPlace {
    std::optional<std::uint32_t> stage;
    std::optional<Position> position;
};
PlayerPlace ReadPlayerPlace();

// Whether the supply point rule applies in the stage (101 to 199).
bool StageHasCampRule(std::uint32_t stage);

// The line after "Too far away from supply point": how far the nearest camp of the stage is, or
// that the stage has none and how to mark one. Empty when the stage has camps and the position is
// not known.
std::string TooFarHint(std::uint32_t stage, const std::optional<Position>& player);

}  // namespace pantrix
