// Undo of the last refill that landed, on request (a key or the console's "undo").
#pragma once

#include <cstdint>
#include <string>

#include "host/model/run_outcome.h"
#include "host/refill/refill_journal.h"
#include "platform/host_memory.h"

namespace pantrix {

// The last refill that landed: what it wrote, where the save slot record lay, which setout.
struct UndoRecord {
    bool held = false;
    Journal journal;
    Address slotRecord = 0;
    std::int32_t setout = 0;
    std::string name;
};

extern UndoRecord g_undoRecord;

// Keeps what a landed refill wrote, where the save slot record lay, and which setout it applied.
void KeepForUndo(const Journal& journal, Address slotRecord, std::int32_t setout,
                 const std::string& name);
// The last refill did not land (or was undone): there is nothing to undo.
void ForgetUndo();

// Puts every entry and word the last landed refill wrote back as it was, last first, by compare-
// and-exchange, when the save slot record still lies where it did and each still holds, as one
// 8-byte word, what the refill left there; otherwise writes nothing. An undo cut off partway is
// taken back as a refill is. Obeys the supply point rule and reports each outcome
// through Report. Ends with a 100 ms pause, as a refill does. Landed or Refused.
RunOutcome Undo();

}  // namespace pantrix
