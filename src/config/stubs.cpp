// Placeholders until the configuration work lands.
#include "config/last_setout.h"
#include "config/settings.h"
#include "config/supply_points.h"

namespace pantrix {

Settings g_settings;
std::int32_t g_currentSetout = 0;
nlohmann::json g_supplyPointList;

void LoadConfiguration() {}
void SaveLastSetout() {}

}  // namespace pantrix

namespace pantrix {
std::vector<SupplyPoint> SupplyPointsForStage(const nlohmann::json&, std::uint32_t) { return {}; }
}  // namespace pantrix
