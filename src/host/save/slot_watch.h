// The save slots' activity counters as the main loop sees them, so that a switch to another save
// is noticed without a wait of its own.
#pragma once

#include <cstdint>

namespace pantrix {

// One look at the three counters and the player object, by loads only: a link is checked with a
// system call only when it leads somewhere new. Notes at which look each counter last advanced
// with the player present at this look and the one before; the first look, and the first after
// the save data moved, only takes the readings. A look without the player object (the title
// screen, a load) forgets which save is in play: the game may load any save meanwhile.
void WatchSaveSlots();

// Whether the player object is there, by the same checked loads (no system call once its links
// were checked): every store into the save looks first, so that nothing is written once the player
// has left for the title screen.
bool PlayerObjectPresent();

// Whether the save in play is known: since start-up, or since a counter was seen advancing with
// the player present after the last look without the player object.
bool SaveInPlayKnown();

// The save in play: the slot whose counter advanced last, however long ago (the lowest number
// when several advanced at that look). `cached` stays while no other slot has advanced since its
// own counter last did, and while no counter has advanced since start-up. Only meaningful while
// SaveInPlayKnown().
std::uint32_t SlotInPlay(std::uint32_t cached);

// Forgets every reading (tests start from a clean state).
void ResetSlotWatch();

}  // namespace pantrix
