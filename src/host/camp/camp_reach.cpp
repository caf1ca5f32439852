/*
 * Follows the host's links from the player anchor to the stage id and position, and tests that
 * position against the stage's camp points. g_camp keeps two things between looks: the address
 * where each load last passed its check, and the point list of one stage. A look goes anchor,
 * player, stage record, stage id, and a step runs only when the one before gave a value. The
 * position comes last, once the stage has points to compare it with.
 */
#include "host/camp/camp_reach.h"

#include <array>
#include <bit>
#include <vector>

#include "config/camp_list.h"
#include "config/settings.h"
#include "config/supply_points.h"
#include "game/memory_map.h"
#include "host/camp/supply_point_rule.h"
#include "host/save/checked_loads.h"
#include "host/save/host_addresses.h"
#include "platform/host_memory.h"

namespace pantrix {
namespace {

using namespace host_map;

// Where each load went last time it succeeded after a check.
enum Place : std::size_t {
    kAtAnchor,
    kAtPlayerLink,
    kAtStageLink,
    kAtStageId,
    kAtPosition,
    // Not a place but their count, which sizes CampWatch::checked, so it stays last.
    kPlaces
};

struct CampWatch {
    std::array<Address, kPlaces> checked{};
    // The points of `pointsStage`, as the lists held them at configuration load `pointsLoad` and
    // camp change `pointsChanges`.
    bool havePoints = false;
    std::uint32_t pointsStage = 0;
    std::uint32_t pointsLoad = 0;
    std::uint32_t pointsChanges = 0;
    std::vector<SupplyPoint> points;
};

CampWatch g_camp;

std::optional<std::uint32_t> LoadWord(HostMemory& memory, Address address, Place place,
                                      std::size_t size = 4) {
    return LoadChecked<std::uint32_t>(memory, address, g_camp.checked[place], &HostMemory::LoadU32,
                                      size);
}

std::optional<Address> LoadLink(HostMemory& memory, Address address, Place place) {
    return LoadCheckedLink(memory, address, g_camp.checked[place]);
}

std::optional<Position> LoadPosition(HostMemory& memory, Address at) {
    // The first load checks all three words at once.
    const std::optional<std::uint32_t> x = LoadWord(memory, at, kAtPosition, 12);
    // Loaded without a check of their own, since the first load covered 12 bytes from `at`. Either
    // can still come back empty, and then there is no position.
    const std::optional<std::uint32_t> y = x ? memory.LoadU32(at + 4) : std::nullopt;
    const std::optional<std::uint32_t> z = y ? memory.LoadU32(at + 8) : std::nullopt;
    if (!z) {
        return std::nullopt;
    }
    return Position{std::bit_cast<float>(*x), std::bit_cast<float>(*y), std::bit_cast<float>(*z)};
}

const std::vector<SupplyPoint>& StagePoints(std::uint32_t stage) {
    // Any one stale key rebuilds the list. havePoints is a key too, because a fresh CampWatch
    // already holds zeros that could match.
    if (!g_camp.havePoints || g_camp.pointsStage != stage ||
        g_camp.pointsLoad != g_configurationLoads || g_camp.pointsChanges != g_campPointsChanges) {
        g_camp.points = CampPointsForStage(stage);
        g_camp.pointsStage = stage;
        g_camp.pointsLoad = g_configurationLoads;
        g_camp.pointsChanges = g_campPointsChanges;
        g_camp.havePoints = true;
    }
    return g_camp.points;
}

}  // namespace

CampReach LookAtCamp() {
    HostMemory& memory = Memory();
    CampReach reach;
    const std::optional<Address> holder =
        LoadLink(memory, g_hostAddresses.ModuleBase + kPlayerAnchor, kAtAnchor);
    const std::optional<Address> player =
        holder ? LoadLink(memory, *holder + kPlayerObjectPointer, kAtPlayerLink) : std::nullopt;
    const std::optional<Address> stageRecord =
        player ? LoadLink(memory, *player + kStageRecordPointer, kAtStageLink) : std::nullopt;
    reach.stage =
        stageRecord ? LoadWord(memory, *stageRecord + kStageId, kAtStageId) : std::nullopt;
    // Unsigned subtraction tests both bounds at once: for 101 to 199, stage 100 wraps to
    // 4294967295 and stage 200 gives 99, both above 98.
    if (!reach.stage || *reach.stage - kFirstCampStage > kLastCampStage - kFirstCampStage) {
        return reach;
    }
    const std::vector<SupplyPoint>& points = StagePoints(*reach.stage);
    if (points.empty()) {
        return reach;
    }
    // `player` holds a value here, because the stage could be read only through it.
    const std::optional<Position> position = LoadPosition(memory, *player + kPosition);
    if (!position) {
        return reach;
    }
    const auto range = static_cast<float>(g_settings.Range);
    for (const SupplyPoint& point : points) {
        if (InReach(*position, point, range)) {
            reach.inReach = true;
            break;
        }
    }
    return reach;
}

void ResetCampReach() {
    g_camp = CampWatch();
}

}  // namespace pantrix
