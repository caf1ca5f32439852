// The current setout number and the file that keeps it between runs.
#pragma once

#include <cstdint>

namespace pantrix {

extern std::int32_t g_currentSetout;

// Writes g_currentSetout to the last setout file.
void SaveLastSetout();

}  // namespace pantrix
