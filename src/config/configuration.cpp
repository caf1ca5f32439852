/*
 * Loads the settings, the last setout and both point lists into the globals the rest of the
 * program reads. A list that gives nothing leaves the earlier one in place.
 */
#include "config/camp_list.h"
#include "config/files.h"
#include "config/last_setout.h"
#include "config/settings.h"
#include "config/supply_points.h"
#include "log/log.h"

namespace pantrix {

std::uint32_t g_configurationLoads = 0;

void LoadConfigurationFrom(const std::filesystem::path& pluginsFolder) {
    g_settings = ReadSettings(pluginsFolder);

    const LastSetoutFile last = ReadLastSetoutFile(pluginsFolder);
    if (last.content == LastSetoutFile::Content::Missing) {
        LogInfo("[Pantrix] NO PantrixLastSet.log");
        WriteLastSetout(pluginsFolder, 0);  // a failure stays silent, as in SaveLastSetout
    } else if (last.content != LastSetoutFile::Content::Unreadable) {  // the reader said why
        // Any other readable content keeps the setout already in use, and the line below logs that
        // one.
        if (last.content == LastSetoutFile::Content::Setout) {
            g_currentSetout = last.setout;
        }
        LogInfo("[Pantrix] PantrixLastSet ", g_currentSetout);
    }

    if (auto list = ReadSupplyPointList(pluginsFolder)) {
        g_supplyPointList = std::move(*list);
    }
    if (auto camps = ReadCampList(pluginsFolder)) {
        g_campList = std::move(*camps);
    }
    // Raised even when neither list was replaced. The camp check follows both reads because it
    // looks at both lists.
    ++g_campPointsChanges;
    if (g_settings.AutoRefill && !AnyCampListed()) {
        LogInfo(std::string(kAutoRefillWithoutCamp));
    }
    ++g_configurationLoads;
}

void LoadConfiguration() {
    LoadConfigurationFrom(kPluginsFolder);
}

}  // namespace pantrix
