// PantrixCamps.json as Pantrix changes it: read afresh before each change, so that what the
// player or another tool put there since is kept, and written whole in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "config/supply_points.h"

namespace pantrix {

// A stage holds at most this many marked camps.
inline constexpr std::size_t kMaxMarkedCamps = 64;

// The file's list for a change: an empty object when there is no file. Nothing when Pantrix must
// not write over it: it cannot be read whole as a camp list (not a file, too large, not JSON, not
// an object, a point that is not three finite numbers, or text after its closing brace), which the
// reader's lines in the log then say.
std::optional<nlohmann::json> ReadCampFileForChange(const std::filesystem::path& pluginsFolder);

// `list` with `point` added to the stage's member: appended to an array (created when missing or
// null), or as a new member of an object.
nlohmann::json WithCampAdded(nlohmann::json list, std::uint32_t stageId, const SupplyPoint& point);

// `list` without the stage's point number `index`, counted as SupplyPointsForStage gives them; a
// stage left without points loses its member.
nlohmann::json WithCampRemoved(nlohmann::json list, std::uint32_t stageId, std::size_t index);

// The file's text: one member per line, the stages in their numeric order and each point on a line
// of its own, then the other members in byte-wise order of their names.
std::string CampFileText(const nlohmann::json& list);

// Writes `list` as the whole file, through a temporary file beside it; false when it could not,
// the old file then unchanged.
bool WriteCampFile(const std::filesystem::path& pluginsFolder, const nlohmann::json& list);

}  // namespace pantrix
