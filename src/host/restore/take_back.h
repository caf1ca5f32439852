// Taking back a refill or an undo that stopped partway. Every entry goes back by compare-and-
// exchange against what the run left there. An entry the game has changed since keeps the game's
// value: what the run's own change of it made still stands, per item, and is put back in that
// entry when it holds the same item, else settled where the items came from (the carried entries
// the take-back put back, then storage, unless the run did not settle storage). Whatever stays is
// named in the run's one line. The take-back only ever works on the save the run wrote to: once
// that save is reloaded, moves or is left for another, it ends, writing nothing more.
#pragma once

#include <cstdint>
#include <optional>

#include "host/refill/refill_journal.h"
#include "platform/host_memory.h"

namespace pantrix {

// The save a run writes to: where its slot record lay and its activity counter, read before the
// run's first store. A counter that goes back later means the save was loaded again.
struct SaveMark {
    Address slotRecord = 0;
    std::optional<std::uint32_t> counter;
};

SaveMark MarkSave(HostMemory& memory, Address slotRecord);

// Takes g_refillJournal back, last record first, then settles what is left over; tries again for
// up to 500 ms (steady clock) while entries or storage cannot be written. Reports the outcome once;
// a take-back unfinished at the deadline stays pending (ContinueTakeBack). `undo` picks the
// wording; `save` is the save the run wrote to; `leftChanged`, when given, is called once the
// take-back has ended, however late, with something left changed. A run stopped at its first store
// wrote nothing: its line comes at once and nothing is pending. True when it ended with memory
// back as it was; false when something stayed changed or it is pending.
bool TakeBack(HostMemory& memory, Stopped stopped, bool undo, SaveMark save,
              void (*leftChanged)() = nullptr);

// Whether an unfinished take-back waits; no refill or undo may start meanwhile.
bool TakeBackPending();

// One more try at a pending take-back, its settlement included; does nothing (and calls nothing)
// when none is pending. Ends it once every entry is back or the game's and storage is settled. It
// stays pending while the save slot record cannot be resolved. It ends, with one line naming what
// stayed changed, once the record resolves elsewhere or the slot's counter has gone back.
void ContinueTakeBack();

// Ends a pending take-back at once with its line, writing nothing more: the player has switched to
// another save. Does nothing when none is pending.
void EndTakeBack();

// Forgets a pending take-back without a line (tests start from a clean state).
void ResetTakeBack();

}  // namespace pantrix
