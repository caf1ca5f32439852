// The camp supply point list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/point_file.h"

namespace pantrix {

// Null until a load opens the file and finds a JSON object in it.
extern nlohmann::json g_supplyPointList;

// The supply points of a stage (key "stg" + id + "Camp"): an array member in array order, an
// object member in byte-wise order of its member names. None when `list` is not an object, the
// stage has no member or its member is null. A member of any other type, a point that is not an
// array of at least three numbers and one with a coordinate beyond the float range are skipped;
// elements after the third are not read.
std::vector<SupplyPoint> SupplyPointsForStage(const nlohmann::json& list, std::uint32_t stageId);

// Whether any stage from 101 to 199 has a supply point in `list`.
bool ListsCampPoints(const nlohmann::json& list);

// Reads "StageCoordList.json" in `pluginsFolder`. Nothing when the file cannot be opened (no log
// line), is not a regular file, is larger than kMaxFileBytes, is not JSON or its top level is not
// an object (one log line each): the caller keeps the list it had. A list that is used but has
// members or points that the lookup skips for stages 101..199 gets one log line with their count
// for each reason, and one with text after its closing brace gets one line more.
// Creates and changes no file.
std::optional<nlohmann::json> ReadSupplyPointList(const std::filesystem::path& pluginsFolder);

}  // namespace pantrix
