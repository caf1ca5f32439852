// The camps the player marked (PantrixCamps.json), used beside the supply point list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/supply_points.h"

namespace pantrix {

// PantrixCamps.json as last read or written: null until a load finds a JSON object in it.
extern nlohmann::json g_campList;

// Counts every change of the points in use (a configuration load, a mark, a forget), so that what
// was worked out from them is worked out again.
extern std::uint32_t g_campPointsChanges;

// Reads "PantrixCamps.json" in `pluginsFolder` with the supply point list's reader, its lines
// under the file's own name. Nothing when it is missing (no line) or unusable (one line): the
// caller keeps the list it had.
std::optional<nlohmann::json> ReadCampList(const std::filesystem::path& pluginsFolder);

// The points of a stage from both lists: StageCoordList.json's first, then the marked ones.
std::vector<SupplyPoint> CampPointsForStage(std::uint32_t stageId);

// Whether either list has a point in any stage from 101 to 199.
bool AnyCampListed();

// Logged at a configuration load with AutoRefill on and no camp in either list, and named as a
// problem by the console's check.
inline constexpr const char* kAutoRefillWithoutCamp =
    "[Pantrix] AutoRefill is on, but no camp is listed in StageCoordList.json or "
    "PantrixCamps.json: at a camp, camp here marks it";

// Puts a list that was just written in use.
void UseCampList(nlohmann::json list);

}  // namespace pantrix
