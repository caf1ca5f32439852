// The console itself: the plug-in's TCP server, typed commands and the control port for "send".
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/console_options.h"

namespace pantrix::tool {

/// Blocks until the next typed line; nothing at the end of input.
using LineSource = std::function<std::optional<std::string>()>;

/// Runs the console until "quit" or the end of input and returns the exit code: 0, 1 when the
/// port cannot be had, 2 for unusable options.
int RunConsole(const ConsoleOptions& options, const ConsoleOutput& output, LineSource lines,
               const ConsoleFace& face = {});

}  // namespace pantrix::tool
