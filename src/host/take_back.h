// Taking back a refill or an undo that stopped partway. Every word goes back by compare-and-
// exchange against what the run wrote, so a word the game has changed since stays the game's;
// the items such a word held are made good in storage, so that no item is created or lost.
#pragma once

#include <cstdint>

#include "host/refill_journal.h"
#include "platform/host_memory.h"

namespace pantrix {

// Why a run stopped before it landed.
enum class StopReason : std::uint8_t { WriteFailed, ChangedByGame };

struct Stopped {
    Part part;
    StopReason reason;
};

// Takes `journal` back, last word first, trying again for up to 500 ms (steady clock) while
// words cannot be written. Reports the outcome once; a take-back unfinished at the deadline
// stays pending (ContinueTakeBack). `undo` picks the wording; `slotRecord` is where the save
// slot record lay, so that a take-back is dropped when it moves.
void TakeBack(HostMemory& memory, const Journal& journal, Stopped stopped, bool undo,
              Address slotRecord);

// Whether an unfinished take-back waits; no refill or undo may start meanwhile.
bool TakeBackPending();

// One more try at a pending take-back; does nothing (and calls nothing) when none is pending.
// Ends it once every word is back or the game's, or drops it, with one line naming what stayed
// changed, once the save slot record resolves elsewhere.
void ContinueTakeBack();

// Forgets a pending take-back without a line (tests start from a clean state).
void ResetTakeBack();

}  // namespace pantrix
