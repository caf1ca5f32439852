/*
 * Loads a list of points by stage, checks it and words what is wrong with it. ReadPointFile goes
 * from bytes to JSON to a check of each camp stage's member, counting bad entries by reason while
 * leaving them in the list. ReadPoint and HoldsPoints hold the rules for one point and one member.
 * LogPointFileProblems turns the recorded status and counts into log lines as a separate step, so
 * a caller can read a file silently.
 */
#include "config/point_file.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "config/file_text.h"
#include "config/json_problems.h"
#include "game/memory_map.h"
#include "log/log.h"

namespace pantrix {

std::string StageKey(std::uint32_t stageId) {
    return "stg" + std::to_string(stageId) + "Camp";
}

using nlohmann::json;

// `usable` is written only on None. Elements after the third are ignored, so [1, 2, 3, 4] is the
// point 1, 2, 3.
PointProblem ReadPoint(const json& point, SupplyPoint& usable) {
    if (!point.is_array() || point.size() < 3) {
        return PointProblem::NotThreeNumbers;
    }
    float axes[3];
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (!point[axis].is_number()) {
            return PointProblem::NotThreeNumbers;
        }
        // Tested before the conversion, which would not be defined beyond the float range.
        const double value = point[axis].get<double>();
        // Written as a negated <= so that a NaN would be refused too; 1e39 fits a double but not a
        // float and ends here.
        if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max()))) {
            return PointProblem::NotFinite;
        }
        axes[axis] = static_cast<float>(value);
    }
    usable = SupplyPoint{axes[0], axes[1], axes[2]};
    return PointProblem::None;
}

bool HoldsPoints(const json& member) {
    return member.is_array() || member.is_object() || member.is_null();
}

namespace {

// The key is stored while the count is still 0, so `first` keeps the earliest stage, which is the
// lowest as ReadPointFile goes upward.
void Count(std::uint32_t& count, std::string& first, const std::string& key) {
    if (count++ == 0) {
        first = key;
    }
}

}  // namespace

PointFile ReadPointFile(const std::filesystem::path& pluginsFolder, const char* fileName) {
    PointFile file;
    const FileText text = ReadFileText(pluginsFolder / fileName);
    if (text.status == FileText::Status::Missing) {
        return file;
    }
    // Set ahead of the checks, so each early return below reports Unusable until the list has
    // proved to be an object.
    file.status = PointFile::Status::Unusable;
    if (text.status != FileText::Status::Read) {
        file.problem = text.problem;
        return file;
    }
    std::istringstream stream(text.bytes);
    try {
        stream >> file.list;  // one value; text after it is not read
    } catch (const json::exception& error) {
        file.problem = DescribeJsonError(error);
        file.list = json();
        return file;
    }
    if (!file.list.is_object()) {
        file.problem = "the top level is " + DescribeJsonValue(file.list) + ", not an object";
        // The parsed value is dropped, so `list` is null unless the status is Read.
        file.list = json();
        return file;
    }
    file.status = PointFile::Status::Read;
    file.textAfterValue = TextAfterValue(stream, text.bytes);
    // Members under other keys are neither checked nor counted.
    for (std::uint32_t stage = host_map::kFirstCampStage; stage <= host_map::kLastCampStage;
         ++stage) {
        const std::string key = StageKey(stage);
        const auto member = file.list.find(key);
        if (member == file.list.end()) {
            continue;
        }
        // A member of the wrong kind counts once, whatever it holds; null passes, and the loop
        // below then runs zero times.
        if (!HoldsPoints(*member)) {
            Count(file.notThreeNumbers, file.firstNotThreeNumbers, key);
            continue;
        }
        for (const json& point : *member) {
            // The converted point is discarded; the call only classifies it for the counts.
            SupplyPoint usable{};
            switch (ReadPoint(point, usable)) {
                case PointProblem::None:
                    break;
                case PointProblem::NotThreeNumbers:
                    Count(file.notThreeNumbers, file.firstNotThreeNumbers, key);
                    break;
                case PointProblem::NotFinite:
                    Count(file.notFinite, file.firstNotFinite, key);
                    break;
            }
        }
    }
    return file;
}

void LogPointFileProblems(const PointFile& file, const char* fileName, const char* unusable) {
    const std::string tag = std::string("[Pantrix] ") + fileName + ": ";
    if (file.status == PointFile::Status::Unusable) {
        LogInfo(tag, file.problem, unusable);
        return;
    }
    if (file.status != PointFile::Status::Read) {
        return;
    }
    // The list is used even so; the lookup skips what it cannot use, and the user learns of it
    // once here rather than by refused refills at a camp.
    if (file.notThreeNumbers != 0) {
        LogInfo(tag, "skipped ", file.notThreeNumbers,
                " supply points that are not an array of three numbers, the first in " +
                    file.firstNotThreeNumbers);
    }
    if (file.notFinite != 0) {
        LogInfo(tag, "skipped ", file.notFinite,
                " supply points with a coordinate beyond the float range, the first in " +
                    file.firstNotFinite);
    }
    if (file.textAfterValue) {
        LogInfo(tag + "text after the closing brace is not read");
    }
}

}  // namespace pantrix
