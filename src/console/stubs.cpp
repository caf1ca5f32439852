// Placeholders until the console link work lands.
#include "console/commands.h"
#include "console/link.h"
#include "loader/log.h"

namespace pantrix {

ConsoleLink g_consoleLink;

bool ConnectConsole() { return false; }
void Report(std::string message) { LogInfo(message); }
void PollConsoleCommands() {}

}  // namespace pantrix
