/*
 * Reads one true-or-false member straight from the settings file and drops the reason for a
 * failure.
 */
#include "config/reconnect_setting.h"

#include <string>

#include <nlohmann/json.hpp>

#include "config/files.h"
#include "config/settings.h"

namespace pantrix {

bool ReadConsoleReconnect(const std::filesystem::path& pluginsFolder) {
    std::string problem;
    const std::optional<nlohmann::json> file = ParseSettingsObject(pluginsFolder, problem);
    if (!file) {
        return false;
    }
    const auto member = file->find("ConsoleReconnect");
    // The type is tested before get<bool>, which throws on other types; a 1 therefore counts as
    // false.
    return member != file->end() && member->is_boolean() && member->get<bool>();
}

bool ReadConsoleReconnect() {
    return ReadConsoleReconnect(kPluginsFolder);
}

}  // namespace pantrix
