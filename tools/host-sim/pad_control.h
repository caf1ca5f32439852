// "pad": the stand-in gamepad library in the game's folder, driven from the control channel.
#pragma once

#include <string>

#include "command.h"

namespace hostsim {

// Loads the stand-in from the game's folder when it is there, as a game that reads a gamepad has
// its library loaded before a plug-in looks for one.
void LoadStandInPad();

// Connects or disconnects a pad of the stand-in library, loading it from the game's folder first
// if nothing has yet; an error reply when the folder holds none.
std::string SetStandInPad(const SetPad& pad);

// {"reads": N}: how often the plug-in asked the stand-in for a pad; an error reply without one.
std::string StandInPadReads();

// {"presses": [[button code, down], ...]}: the pad's queued presses and releases, oldest first,
// read through the library's own XInputGetKeystroke as the game's menus read them (which empties
// the queue); an error reply without a stand-in.
std::string ReadPadQueue(const PadQueue& queue);

}  // namespace hostsim
