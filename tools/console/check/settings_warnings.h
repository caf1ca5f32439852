// Settings that the plug-in reads as written but that are almost surely mistakes.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/settings.h"

namespace pantrix::tool {

/// One plain sentence per doubtful integer setting of `object` (the settings file's top level),
/// given the settings the plug-in read from it: true or false read as 1 or 0, a fraction cut off,
/// a key code outside 1 to 254 or the left mouse button, a Range of 0 or below with LimitRange or
/// AutoRefill on.
/// Members that the plug-in refuses (and logs) are left to that line.
std::vector<std::string> SettingsWarnings(const nlohmann::json& object, const Settings& settings);

}  // namespace pantrix::tool
