// "pantrix-console check": the plug-in's files in a game folder, read as the plug-in reads them.
#pragma once

#include <string>

#include "console_server.h"

namespace pantrix::tool {

/// Prints what the plug-in would load from GAME_FOLDER/nativePC/plugins/ and every problem it
/// would log. Returns 0 when there is none, 1 otherwise.
int RunCheck(const std::string& gameFolder, const ConsoleOutput& output);

}  // namespace pantrix::tool
