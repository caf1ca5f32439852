// The save slots' activity counters as the main loop sees them, so that a switch to another save
// is noticed without a wait of its own.
#pragma once

#include <cstdint>
#include <optional>

namespace pantrix {

// One look at the three counters, by loads only: a link is checked with a system call only when
// it leads somewhere new. Notes, on the steady clock, when each counter last advanced; the first
// look, and the first after the save data moved, only takes the readings.
void WatchSaveSlots();

// The slot the player has switched to: one whose counter advanced within the last 2000 ms while
// `cached`'s did not (the lowest number when several did). Empty when the counters show no switch,
// including when none advanced at all.
std::optional<std::uint32_t> SwitchedSlot(std::uint32_t cached);

// Forgets every reading (tests start from a clean state).
void ResetSlotWatch();

}  // namespace pantrix
