// The stores of a setout change and of its undo, and taking them back when one is stopped.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/refill/refill_journal.h"
#include "host/restore/setout_edit_journal.h"
#include "platform/host_memory.h"

namespace pantrix {

// Each word of `desired` that differs from `before` (what was read), by one 8-byte compare-and-
// exchange against `before`, journaled; stops at the first word the game changed since it was
// read, or that cannot be written, and says why in `reason`.
bool WriteSetoutWords(HostMemory& memory, Address setout, const SetoutWords& before,
                      const SetoutWords& desired, EditJournal& journal, StopReason& reason);

// Puts every journaled word back, last first, by compare-and-exchange against what the store left
// there: a word the game has written since keeps the game's value. A word that cannot be written
// is tried again for up to 500 ms. True when every word is back or the game's.
bool TakeBackSetoutWords(HostMemory& memory, const EditJournal& journal);

// "[Pantrix] Setout 7 changed by the game during the save, save stopped, memory is back as it
// was" (or "could not be written", or "restore failed: setout 7 left changed"), through Report.
void ReportSetoutStopped(std::int32_t setout, std::string_view run, StopReason reason, bool back);

}  // namespace pantrix
