// "pantrix-console check": the plug-in's files in a game folder, read as the plug-in reads them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/console_options.h"

namespace pantrix::tool {

/// The log lines the plug-in's readers wrote since the last call.
using TakeLogLines = std::function<std::vector<std::string>()>;

/// Prints what the plug-in would load from GAME_FOLDER/nativePC/plugins/ with its own readers,
/// every problem they log, and a warning for each setting that is read but almost surely a mistake.
/// Opens only regular files and changes none. Returns 0 when nothing was found, 1 otherwise.
int RunCheck(const std::filesystem::path& gameFolder, const ConsoleOutput& output,
             const TakeLogLines& takeLog);

}  // namespace pantrix::tool
