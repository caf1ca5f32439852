// Taking back a refill or an undo that stopped partway. Every entry goes back by compare-and-
// exchange against what the run left there. An entry the game has changed since keeps the game's
// value: what the run's own change of it made still stands, per item, and is put back in that
// entry when it holds the same item, else settled in storage (unless the run did not settle
// storage). Whatever stays is named in the run's one line.
#pragma once

#include "host/refill_journal.h"
#include "platform/host_memory.h"

namespace pantrix {

// Takes g_refillJournal back, last record first, then settles what is left over; tries again for
// up to 500 ms (steady clock) while entries or storage cannot be written. Reports the outcome once;
// a take-back unfinished at the deadline stays pending (ContinueTakeBack). `undo` picks the
// wording; `slotRecord` is where the save slot record lay, so that a take-back is dropped when it
// moves.
void TakeBack(HostMemory& memory, Stopped stopped, bool undo, Address slotRecord);

// Whether an unfinished take-back waits; no refill or undo may start meanwhile.
bool TakeBackPending();

// One more try at a pending take-back, its settlement included; does nothing (and calls nothing)
// when none is pending. Ends it once every entry is back or the game's and storage is settled. It
// stays pending while the save slot record cannot be resolved, and is dropped, with one line
// naming what stayed changed, once the record resolves elsewhere.
void ContinueTakeBack();

// Forgets a pending take-back without a line (tests start from a clean state).
void ResetTakeBack();

}  // namespace pantrix
