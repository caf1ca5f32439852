// "flip savedata <ms>" and "flip stop".
#pragma once

#include <cstdint>
#include <string>

#include "command.h"

namespace hostsim {

// Whether the flipping thread runs; faults are refused meanwhile, since it would undo them.
bool Flipping();

// Starts or stops the flipping thread. Called without the world lock: stopping joins a thread that
// takes it.
std::string StartOrStopFlipping(const Flip& flip);

// Stops the flipping thread if one runs, leaving the save data read-write; the changes it made.
std::uint64_t StopFlipping();

}  // namespace hostsim
