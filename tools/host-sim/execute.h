// Carrying out one parsed command of the control channel.
#pragma once

#include <string>

#include "command.h"

namespace hostsim {

// The reply line for `command`; `quit` becomes true on "quit".
std::string Respond(const Command& command, bool& quit);

}  // namespace hostsim
