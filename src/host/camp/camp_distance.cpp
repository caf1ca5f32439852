/*
 * Measures how far the player stands from the listed camps and words that distance for reports.
 * The stage and position are read from host memory through pointer chains, and either can come
 * back empty. The hint text takes those two values, picks the nearest point of the stage and
 * prints its distance beside the configured range.
 */
#include "host/camp/camp_distance.h"

#include <charconv>
#include <cmath>

#include "config/camp_list.h"
#include "config/settings.h"
#include "console/report_texts.h"
#include "game/memory_map.h"
#include "host/save/host_addresses.h"
#include "platform/host_memory.h"

namespace pantrix {
namespace {

using namespace host_map;

// The longest finite float has 39 digits before the point, so with a sign and one decimal it fits
// the 64 bytes.
std::string Fixed(double value, int decimals) {
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("?");
}

}  // namespace

// The largest axis distance counts, not the straight line: axis distances 3, 4 and 1 give 4.
float CampDistance(const Position& player, const SupplyPoint& point) {
    const float x = AxisDistance(player.x, point.x);
    const float y = AxisDistance(player.y, point.y);
    const float z = AxisDistance(player.z, point.z);
    return std::max(x, std::max(y, z));
}

// Empty only for an empty list; on a tie the strict comparison keeps the earlier point.
std::optional<std::size_t> NearestCamp(const std::vector<SupplyPoint>& points,
                                       const Position& player) {
    std::optional<std::size_t> nearest;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!nearest || CampDistance(player, points[i]) < CampDistance(player, points[*nearest])) {
            nearest = i;
        }
    }
    return nearest;
}

std::string PointText(float x, float y, float z) {
    std::string text = "[";
    text.append(Fixed(x, 1)).append(", ").append(Fixed(y, 1)).append(", ").append(Fixed(z, 1));
    return text.append("]");
}

// Rounds up, so 50.2 reads "51" and never looks closer than it is.
std::string UnitsText(float distance) {
    return Fixed(std::ceil(static_cast<double>(distance)), 0);
}

PlayerPlace ReadPlayerPlace() {
    HostMemory& memory = Memory();
    const Address playerAnchor = g_hostAddresses.ModuleBase + kPlayerAnchor;
    PlayerPlace place;
    if (const std::optional<Address> at = ResolveChain(memory, playerAnchor, kStageIdChain)) {
        place.stage = memory.ReadU32(*at);
    }
    if (!place.stage) {
        return place;
    }
    // Each read depends on the one before, so a value in z proves x and y are present too.
    const std::optional<Address> at = ResolveChain(memory, playerAnchor, kPositionChain);
    const std::optional<float> x = at ? memory.ReadF32(*at) : std::nullopt;
    const std::optional<float> y = x ? memory.ReadF32(*at + 4) : std::nullopt;
    const std::optional<float> z = y ? memory.ReadF32(*at + 8) : std::nullopt;
    // A point is never taken from, nor measured to, a position that is no place.
    if (z && std::isfinite(*x) && std::isfinite(*y) && std::isfinite(*z)) {
        place.position = Position{*x, *y, *z};
    }
    return place;
}

// One unsigned comparison checks both ends: 199 gives 98 and passes, while 100 wraps to 4294967295
// and fails.
bool StageHasCampRule(std::uint32_t stage) {
    return stage - kFirstCampStage <= kLastCampStage - kFirstCampStage;
}

std::string TooFarHint(std::uint32_t stage, const std::optional<Position>& player) {
    namespace text = report_text;
    const std::vector<SupplyPoint> points = CampPointsForStage(stage);
    const std::string number = std::to_string(stage);
    if (points.empty()) {
        return std::string(text::kStage) + number + std::string(text::kNoCampHint);
    }
    if (!player) {
        return {};  // no distance to a position that is no place
    }
    // The dereference relies on the empty list having returned above.
    const SupplyPoint& nearest = points[*NearestCamp(points, *player)];
    return std::string(text::kNearestCampOf) + number + " is " +
           UnitsText(CampDistance(*player, nearest)) + std::string(text::kUnitsAway) +
           std::to_string(g_settings.Range) + ")";
}

}  // namespace pantrix
