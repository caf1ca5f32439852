// "game-writes <ms>" and "game-writes stop".
#pragma once

#include <string>

#include "command.h"

namespace hostsim {

// Whether the game's item-writing thread runs.
bool GameWriting();

// Starts or stops the item-writing thread. Called without the world lock: stopping joins a thread
// that takes it.
std::string StartOrStopGameWrites(const GameWrites& writes);

// Stops the thread; the reply holds what the game changed.
std::string StopItemWriter();

}  // namespace hostsim
