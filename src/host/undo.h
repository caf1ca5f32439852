// Undo of the last refill that landed, on request (a key or the console's "undo").
#pragma once

#include <cstdint>
#include <string>

#include "host/refill_journal.h"
#include "platform/host_memory.h"

namespace pantrix {

// Keeps what a landed refill wrote, where the save slot record lay, and which setout it applied.
void KeepForUndo(const Journal& journal, Address slotRecord, std::int32_t setout,
                 const std::string& name);
// The last refill did not land (or was undone): there is nothing to undo.
void ForgetUndo();

// Puts every word the last landed refill wrote back as it was, last first, by compare-and-
// exchange, when the save slot record still lies where it did and every word still holds what
// the refill wrote; otherwise writes nothing. Obeys the supply point rule and reports each outcome
// through Report. Ends with a 100 ms pause, as a refill does.
void Undo();

}  // namespace pantrix
