// The camp supply point list.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace pantrix {

// Null until a load opens the file.
extern nlohmann::json g_supplyPointList;

struct SupplyPoint {
    float x;
    float y;
    float z;
};

// The supply points of a stage, in file order (key "stg" + id + "Camp"); none when the stage has
// no member, its member is null, or the list was never loaded.
std::vector<SupplyPoint> SupplyPointsForStage(const nlohmann::json& list, std::uint32_t stageId);

}  // namespace pantrix
