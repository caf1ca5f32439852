// The console's own lines, as opposed to the plug-in's reports.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/console_options.h"

namespace pantrix::tool {

/// A time-stamped line about the console itself. With --json it goes to standard error, since
/// standard output then carries only the reports.
void ShowStatus(const ConsoleOptions& options, const ConsoleOutput& output,
                const std::string& text);

/// One JSON line for a "send" program; bytes that are not UTF-8 are replaced rather than thrown
/// on.
std::string JsonText(const nlohmann::json& value);

}  // namespace pantrix::tool
