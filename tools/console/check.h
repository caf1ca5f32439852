// "pantrix-console check": the plug-in's files in a game folder, read as the plug-in reads them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console_server.h"

namespace pantrix::tool {

/// The log lines the plug-in's readers wrote since the last call.
using TakeLogLines = std::function<std::vector<std::string>()>;

/// Prints what the plug-in would load from GAME_FOLDER/nativePC/plugins/ with its own readers and
/// every problem they log. Changes no file. Returns 0 when there is no problem, 1 otherwise.
int RunCheck(const std::filesystem::path& gameFolder, const ConsoleOutput& output,
             const TakeLogLines& takeLog);

}  // namespace pantrix::tool
