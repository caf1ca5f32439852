// Fault injection: "break <target> <damage>".
#pragma once

#include <string>

#include "command.h"

namespace hostsim {

// Carries out a break under the world lock; refused while the save data is being flipped or, for
// the storage page, while the game writes items.
std::string BreakTarget(const Break& command);

}  // namespace hostsim
