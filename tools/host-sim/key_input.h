// "key tap|down|up <vk> [watch [ms]]".
#pragma once

#include <string>

#include "command.h"

namespace hostsim {

// Sends the key events and, with a watch, waits for the data slot's carried items to change.
// Runs under the world lock, so the game thread waits meanwhile.
std::string PressKey(const Key& key);

}  // namespace hostsim
