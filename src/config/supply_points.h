// The camp supply point list.
#pragma once

#include <nlohmann/json.hpp>

namespace pantrix {

// Null until a load opens the file.
extern nlohmann::json g_supplyPointList;

}  // namespace pantrix
