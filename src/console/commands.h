#pragma once

namespace pantrix {

// Takes at most one command from the console link, without waiting, and carries it out.
void PollConsoleCommands();

}  // namespace pantrix
