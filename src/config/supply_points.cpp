#include "config/supply_points.h"

#include <sstream>
#include <string>

#include "config/file_text.h"
#include "config/files.h"
#include "config/json_problems.h"
#include "game/memory_map.h"
#include "log/log.h"

namespace pantrix {

nlohmann::json g_supplyPointList;

std::string StageKey(std::uint32_t stageId) {
    return "stg" + std::to_string(stageId) + "Camp";
}

namespace {

using nlohmann::json;

constexpr const char* kProblem = "[Pantrix] StageCoordList.json: ";

std::optional<SupplyPoint> PointFrom(const json& point) {
    if (!point.is_array() || point.size() < 3) {
        return std::nullopt;
    }
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (!point[axis].is_number()) {
            return std::nullopt;
        }
    }
    return SupplyPoint{point[0].get<float>(), point[1].get<float>(), point[2].get<float>()};
}

// A stage's member holds its points as an array or as an object's member values (std::map keeps
// those in byte-wise name order); null holds none.
bool HoldsPoints(const json& member) {
    return member.is_array() || member.is_object() || member.is_null();
}

}  // namespace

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
        if (const auto usable = PointFrom(point)) {
            points.push_back(*usable);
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
    const FileText text = ReadFileText(pluginsFolder / kSupplyPointFileName);
    if (text.status == FileText::Status::Missing) {
        return std::nullopt;
    }
    if (text.status != FileText::Status::Read) {
        LogInfo(kProblem, text.problem, ", keeping the earlier list");
        return std::nullopt;
    }
    std::istringstream stream(text.bytes);
    json list;
    try {
        stream >> list;  // one value; text after it is not read
    } catch (const json::exception& error) {
        LogInfo(kProblem, DescribeJsonError(error), ", keeping the earlier list");
        return std::nullopt;
    }
    if (!list.is_object()) {
        LogInfo(kProblem, "the top level is " + DescribeJsonValue(list) + ", not an object",
                ", keeping the earlier list");
        return std::nullopt;
    }

    // The list is used even so; the lookup skips what it cannot use, and the user learns of it
    // once here rather than by refused refills at a camp.
    std::uint32_t skipped = 0;
    std::string firstKey;
    auto skip = [&](const std::string& key) {
        if (skipped++ == 0) {
            firstKey = key;
        }
    };
    for (std::uint32_t stage = host_map::kFirstCampStage; stage <= host_map::kLastCampStage;
         ++stage) {
        const std::string key = StageKey(stage);
        const auto member = list.find(key);
        if (member == list.end()) {
            continue;
        }
        if (!HoldsPoints(*member)) {
            skip(key);
            continue;
        }
        for (const json& point : *member) {
            if (!PointFrom(point)) {
                skip(key);
            }
        }
    }
    if (skipped != 0) {
        LogInfo(kProblem, "skipped ", skipped,
                " supply points that are not an array of three numbers, the first in " + firstKey);
    }
    return list;
}

}  // namespace pantrix
