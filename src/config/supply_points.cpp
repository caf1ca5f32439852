/*
 * Reads the supply point list from disk and looks up a stage's points in it. The list stays raw
 * JSON and its points are checked at lookup, so a bad point costs that point and not the list.
 * ReadSupplyPointList returns the new list without storing it, so a failed read leaves
 * g_supplyPointList as it was.
 */
#include "config/supply_points.h"

#include <string>

#include "config/files.h"
#include "config/point_file.h"
#include "game/memory_map.h"

namespace pantrix {

nlohmann::json g_supplyPointList;

using nlohmann::json;

std::vector<SupplyPoint> SupplyPointsForStage(const json& list, std::uint32_t stageId) {
    std::vector<SupplyPoint> points;
    if (!list.is_object()) {
        return points;
    }
    const auto member = list.find(StageKey(stageId));
    if (member == list.end() || !HoldsPoints(*member)) {
        return points;
    }
    for (const json& point : *member) {
        SupplyPoint usable{};
        if (ReadPoint(point, usable) == PointProblem::None) {
            points.push_back(usable);
        }
    }
    return points;
}

bool ListsCampPoints(const json& list) {
    for (std::uint32_t stage = host_map::kFirstCampStage; stage <= host_map::kLastCampStage;
         ++stage) {
        if (!SupplyPointsForStage(list, stage).empty()) {
            return true;
        }
    }
    return false;
}

std::optional<json> ReadSupplyPointList(const std::filesystem::path& pluginsFolder) {
    PointFile file = ReadPointFile(pluginsFolder, kSupplyPointFileName);
    LogPointFileProblems(file, kSupplyPointFileName, ", keeping the earlier list");
    if (file.status != PointFile::Status::Read) {
        return std::nullopt;
    }
    // The explicit move matters: a member of a local is not moved implicitly, and the whole JSON
    // tree would be copied.
    return std::move(file.list);
}

}  // namespace pantrix
