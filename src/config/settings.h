// The settings file and LoadConfiguration.
#pragma once

#include <cstdint>

namespace pantrix {

struct Settings {
    bool NoStock = false;
    bool LimitRange = true;
    std::int32_t Range = 500;
    std::int32_t KeyPantrix = 35;         // VK_END
    std::int32_t KeyPantrixDefault = 36;  // VK_HOME
    std::int32_t DefaultSetout = 0;
};

extern Settings g_settings;

// Settings, then the last setout, then the supply point list; each step on its own file.
void LoadConfiguration();

}  // namespace pantrix
