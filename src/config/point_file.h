// The reader that StageCoordList.json and PantrixCamps.json share: the same format, size cap and
// checks, each file's lines under its own name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace pantrix {

struct SupplyPoint {
    float x;
    float y;
    float z;
};

// A file's member name for a stage: "stg" + id + "Camp".
std::string StageKey(std::uint32_t stageId);

struct PointFile {
    enum class Status {
        Missing,   // no such file
        Unusable,  // not a file, too large, unreadable, not JSON or not an object: `problem`
        Read,      // `list` is the top-level object
    };
    Status status = Status::Missing;
    nlohmann::json list;
    std::string problem;  // for Unusable, in words for a log line
    // Read: non-blank text after the first value, which is never read.
    bool textAfterValue = false;
    // Read: stage members (101 to 199) or points the lookup skips, for each reason, and the
    // first stage key of each.
    std::uint32_t notThreeNumbers = 0;
    std::string firstNotThreeNumbers;
    std::uint32_t notFinite = 0;
    std::string firstNotFinite;

    // Read, and nothing skipped and nothing after the value: a list Pantrix may write again
    // without losing what it holds.
    bool Clean() const {
        return status == Status::Read && !textAfterValue && notThreeNumbers == 0 && notFinite == 0;
    }
};

// Reads `fileName` in `pluginsFolder`. Logs nothing.
PointFile ReadPointFile(const std::filesystem::path& pluginsFolder, const char* fileName);

// The reader's log lines for `file`, each beginning "[Pantrix] <fileName>: ". `unusable` ends the
// line of an unusable file (", keeping the earlier list").
void LogPointFileProblems(const PointFile& file, const char* fileName, const char* unusable);

}  // namespace pantrix

namespace pantrix {

enum class PointProblem {
    None,
    NotThreeNumbers,  // not an array whose elements 0, 1 and 2 are numbers
    NotFinite,        // a coordinate beyond the float range, which would be infinity
};

// Whether `point` is a usable point, and if so the point itself in `usable`.
PointProblem ReadPoint(const nlohmann::json& point, SupplyPoint& usable);

// A stage's member holds its points as an array or as an object's member values; null holds none.
bool HoldsPoints(const nlohmann::json& member);

}  // namespace pantrix
