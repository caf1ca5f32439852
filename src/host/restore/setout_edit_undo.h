// Undo of the last setout change (save, rename, copy or restore) when it is the last write: kept,
// like the refill's undo record, with the slot record it was made on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/model/run_outcome.h"
#include "host/restore/setout_edit_journal.h"
#include "platform/host_memory.h"

namespace pantrix {

struct SetoutEditRecord {
    bool held = false;
    EditJournal journal;
    Address slotRecord = 0;
    std::int32_t setout = 0;  // the setout the change wrote
    std::string_view run;     // report_text::kSave, kRename, kCopy or kRestore
    std::string name;         // the setout's name after the change
};

extern SetoutEditRecord g_setoutEditRecord;

// A landed change that wrote something becomes the last write: the refill before it is no longer
// the one to undo.
void KeepSetoutEditForUndo(const EditJournal& journal, Address slotRecord, std::int32_t setout,
                           std::string_view run, const std::string& name);
void ForgetSetoutEdit();

// After a refill: one that wrote something holds the refill's undo record and is now the last
// write, so the setout change before it is no longer undone.
void NoteRefillForUndo();
// Whether undo now undoes a setout change rather than a refill.
bool SetoutEditToUndo();

// Puts every word the change wrote back, last first, by compare-and-exchange, when the save's slot
// record lies where it did and every word still holds what the change left; otherwise writes
// nothing: "[Pantrix] Undo refused: Set7 changed since the save", or "Nothing to undo" on another
// save. Landed: "[Pantrix] Undo: back to before the save to Set7 [Kit]". An undo the game cuts off
// is taken back with the stop line. Landed or Refused.
RunOutcome UndoSetoutEdit();

}  // namespace pantrix
