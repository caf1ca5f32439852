// "pantrix-console send": handing one command to a running console.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/console_options.h"

namespace pantrix::tool {

/// Sends the command to the console on 127.0.0.1:`controlPort` and prints what it answers and the
/// reports it passes on (as JSON lines with `json`). Returns 0 when the command was sent, 1 when
/// it was refused, no console runs or no plug-in is connected.
int RunSend(std::uint16_t controlPort, const std::string& command, bool json,
            const ConsoleOutput& output);

}  // namespace pantrix::tool
