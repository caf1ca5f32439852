/*
 * Decides whether the player is near enough to a camp of the stage, and turns a refusal into
 * report lines. CheckSupplyPoint does the reading and returns a verdict without reporting;
 * IsNearSupplyPoint maps that verdict to true or false and sends the message. The SupplyPointLook
 * passed between them carries the stage and last position, so the hint after a refusal speaks of
 * the same readings that caused it.
 */
#include "host/camp/supply_point_rule.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "config/camp_list.h"
#include "config/settings.h"
#include "config/supply_points.h"
#include "console/report_texts.h"
#include "game/memory_map.h"
#include "host/camp/camp_distance.h"
#include "host/save/host_addresses.h"
#include "link/console_link.h"

namespace pantrix {
namespace {

using namespace host_map;

std::optional<Position> ReadPosition(HostMemory& memory, Address at) {
    const std::optional<float> x = memory.ReadF32(at);
    const std::optional<float> y = memory.ReadF32(at + 4);
    const std::optional<float> z = memory.ReadF32(at + 8);
    if (!x || !y || !z) {
        return std::nullopt;
    }
    return Position{*x, *y, *z};
}

}  // namespace

// For callers that need the verdict alone; what was read is dropped.
SupplyPointVerdict CheckSupplyPoint() {
    SupplyPointLook look;
    return CheckSupplyPoint(look);
}

SupplyPointVerdict CheckSupplyPoint(SupplyPointLook& look) {
    if (!g_settings.LimitRange) {
        return SupplyPointVerdict::Allowed;
    }
    HostMemory& memory = Memory();
    const Address playerAnchor = g_hostAddresses.ModuleBase + kPlayerAnchor;

    // The player object can be re-created between stages: its chains are followed afresh.
    const std::optional<Address> stageIdAddress = ResolveChain(memory, playerAnchor, kStageIdChain);
    const std::optional<std::uint32_t> stageId =
        stageIdAddress ? memory.ReadU32(*stageIdAddress) : std::nullopt;
    if (!stageId) {
        return SupplyPointVerdict::StageUnreadable;
    }
    // Unsigned wrap makes this one test for both bounds: stage 50 becomes a huge number and fails
    // it like stage 200 does. The rule does not apply there, and look.stage keeps its 0.
    if (*stageId - kFirstCampStage > kLastCampStage - kFirstCampStage) {
        return SupplyPointVerdict::Allowed;
    }
    look.stage = *stageId;

    const std::vector<SupplyPoint> points = CampPointsForStage(*stageId);
    if (points.empty()) {
        // Returned before the position is looked up, so look.position stays empty; the hint for a
        // stage without camps does not need it.
        return SupplyPointVerdict::TooFar;
    }
    const std::optional<Address> position = ResolveChain(memory, playerAnchor, kPositionChain);
    if (!position) {
        return SupplyPointVerdict::PositionUnreadable;
    }
    const auto range = static_cast<float>(g_settings.Range);
    for (const SupplyPoint& point : points) {
        // Read again for each point: the host moves the player meanwhile.
        const std::optional<Position> player = ReadPosition(memory, *position);
        if (!player) {
            return SupplyPointVerdict::PositionUnreadable;
        }
        // Only the hint needs a finite position. InReach gets the raw reading, where a NaN or
        // infinite axis fails its comparison and counts as out of reach.
        look.position =
            std::isfinite(player->x) && std::isfinite(player->y) && std::isfinite(player->z)
                ? player
                : std::nullopt;
        if (InReach(*player, point, range)) {
            return SupplyPointVerdict::Allowed;
        }
    }
    return SupplyPointVerdict::TooFar;
}

bool IsNearSupplyPoint(std::string_view run) {
    SupplyPointLook look;
    switch (CheckSupplyPoint(look)) {
        case SupplyPointVerdict::Allowed:
            return true;
        case SupplyPointVerdict::TooFar:
            Report(std::string(report_text::kTooFar));
            if (std::string hint = TooFarHint(look.stage, look.position); !hint.empty()) {
                Report(std::move(hint));
            }
            return false;
        case SupplyPointVerdict::StageUnreadable:
            Report(report_text::Skipped(report_text::kStageNotReadable, run));
            return false;
        case SupplyPointVerdict::PositionUnreadable:
            Report(report_text::Skipped(report_text::kPositionNotReadable, run));
            return false;
    }
    // Reached only by a value that is none of the enumerators; it refuses the run.
    return false;
}

}  // namespace pantrix
