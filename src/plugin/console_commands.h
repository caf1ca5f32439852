// The text commands the console program sends over the link.
#pragma once

#include "console/command_parser.h"

namespace pantrix {

// Carries out one command: its log line, the change of the current setout, SaveLastSetout,
// Refill, Undo, LoadConfiguration, ListSetouts or PreviewRefill as the command asks.
void RunConsoleCommand(const ConsoleCommand& command);

// Takes at most one command from the console link, without waiting, and carries it out.
void PollConsoleCommands();

}  // namespace pantrix
