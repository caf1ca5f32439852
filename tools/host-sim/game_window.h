// The game's own window, and another program's window, so that tests can type while the game is
// not in front.
#pragma once

#include <string>

#include "command.h"

namespace hostsim {

// Opens the game's window on a thread of its own that handles its messages (the first
// "foreground" does). It is shown without taking the front: several games may share one desktop.
// False when the system can draw no window (Wine without a display and without its null graphics
// driver); the game runs on without.
bool OpenGameWindow();

// The other program: "Tharnhold.exe --other-program <pid>" opens a window of its own and ends
// when process <pid> does. Returns the exit code.
int RunOtherProgram(const char* parentPid);

// "foreground": brings the asked window to the front (starting the other program the first time),
// then replies which window is in front.
std::string BringToFront(const Foreground& command);

}  // namespace hostsim
