// The save slots' activity counters as the main loop sees them, so that a switch to another save
// is noticed without a wait of its own.
#pragma once

#include <cstdint>

namespace pantrix {

// One look at the three counters, by loads only: a link is checked with a system call only when
// it leads somewhere new. Notes at which look each counter last advanced; the first look, and the
// first after the save data moved, only takes the readings.
void WatchSaveSlots();

// The save in play: the slot whose counter advanced last, however long ago (the lowest number
// when several advanced at that look). `cached` stays while no other slot has advanced since its
// own counter last did, and while no counter has advanced since start-up.
std::uint32_t SlotInPlay(std::uint32_t cached);

// Forgets every reading (tests start from a clean state).
void ResetSlotWatch();

}  // namespace pantrix
