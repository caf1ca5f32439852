// Where the player stands, and the supply point rule's reach around a point.
#pragma once

#include "config/point_file.h"

namespace pantrix {

struct Position {
    float x;
    float y;
    float z;
};

inline float AxisDistance(float a, float b) {
    return a > b ? a - b : b - a;
}

// Within an axis-aligned cube of half-width range; a NaN on any axis is never in reach.
inline bool InReach(const Position& player, const SupplyPoint& point, float range) {
    return range > AxisDistance(player.x, point.x) && range > AxisDistance(player.y, point.y) &&
           range > AxisDistance(player.z, point.z);
}

}  // namespace pantrix
