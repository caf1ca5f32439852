/*
 * Holds the marked camps in use and joins them with the supply point list for lookups by stage.
 * ReadCampList returns what it read without putting it in use; UseCampList replaces the list and
 * raises the change counter with it.
 */
#include "config/camp_list.h"

#include <utility>

#include "config/files.h"
#include "config/point_file.h"

namespace pantrix {

nlohmann::json g_campList;
std::uint32_t g_campPointsChanges = 0;

std::optional<nlohmann::json> ReadCampList(const std::filesystem::path& pluginsFolder) {
    PointFile file = ReadPointFile(pluginsFolder, kCampFileName);
    // Logged before the status is tested, so problems in a file that is still used are reported
    // too.
    LogPointFileProblems(file, kCampFileName, ", keeping the earlier camps");
    if (file.status != PointFile::Status::Read) {
        return std::nullopt;
    }
    return std::move(file.list);
}

std::vector<SupplyPoint> CampPointsForStage(std::uint32_t stageId) {
    std::vector<SupplyPoint> points = SupplyPointsForStage(g_supplyPointList, stageId);
    const std::vector<SupplyPoint> marked = SupplyPointsForStage(g_campList, stageId);
    points.insert(points.end(), marked.begin(), marked.end());
    return points;
}

bool AnyCampListed() {
    return ListsCampPoints(g_supplyPointList) || ListsCampPoints(g_campList);
}

void UseCampList(nlohmann::json list) {
    g_campList = std::move(list);
    ++g_campPointsChanges;
}

}  // namespace pantrix
