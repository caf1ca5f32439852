/*
 * Holds the last setout change and puts its words back on request. It shares the place of last
 * write with the refill's undo record: keeping a change drops that record, and a held refill
 * record drops the change once NoteRefillForUndo runs, which SetoutEditToUndo does before it
 * answers. The undo checks every word before its first store and journals its own stores, so that
 * it can itself be taken back.
 */
#include "host/restore/setout_edit_undo.h"

#include <algorithm>
#include <optional>
#include <string>

#include "console/report_texts.h"
#include "host/restore/setout_edit_writer.h"
#include "host/restore/take_back.h"
#include "host/restore/undo.h"
#include "host/save/host_addresses.h"
#include "link/console_link.h"

namespace pantrix {

SetoutEditRecord g_setoutEditRecord;

namespace {

namespace text = report_text;

// "the save to Set7 [Kit]", "the rename of Set7 [Hunting]", "the copy to Set9 [Kit]", "the
// restore of Set7 [Kit]".
std::string Described(const SetoutEditRecord& edit) {
    const bool to = edit.run == text::kSave || edit.run == text::kCopy;
    return "the " + std::string(edit.run) + (to ? " to Set" : " of Set") +
           std::to_string(edit.setout) + " [" + edit.name + "]";
}

// Only a look beforehand: a word may still change after it, which is why the undo's stores are
// compare-and-exchanges too.
bool Unchanged(HostMemory& memory, const EditJournal& journal) {
    for (std::size_t k = 0; k < journal.count; ++k) {
        if (memory.ReadPointer(journal.words[k].address) != journal.words[k].written) {
            return false;
        }
    }
    return true;
}

}  // namespace

void KeepSetoutEditForUndo(const EditJournal& journal, Address slotRecord, std::int32_t setout,
                           std::string_view run, const std::string& name) {
    // Must happen here: were the refill's record still held, the next NoteRefillForUndo would drop
    // the change being kept.
    ForgetUndo();
    SetoutEditRecord& edit = g_setoutEditRecord;
    edit.held = true;
    edit.journal.count = journal.count;
    std::copy_n(journal.words.begin(), journal.count, edit.journal.words.begin());
    edit.slotRecord = slotRecord;
    edit.setout = setout;
    // Only a view is kept, so `run` must point to text that outlives the record, as a constant
    // does.
    edit.run = run;
    edit.name = name;
}

void ForgetSetoutEdit() {
    g_setoutEditRecord.held = false;
}

void NoteRefillForUndo() {
    if (g_undoRecord.held) {
        ForgetSetoutEdit();
    }
}

bool SetoutEditToUndo() {
    NoteRefillForUndo();
    return g_setoutEditRecord.held;
}

RunOutcome UndoSetoutEdit() {
    HostMemory& memory = Memory();
    if (TakeBackPending()) {
        Report(std::string(text::kTakingBack));
        return RunOutcome::Refused;
    }
    const SetoutEditRecord& edit = g_setoutEditRecord;
    // A chain that does not resolve gives an empty optional, which equals no address, so it is
    // refused like another save.
    const std::optional<Address> record = ResolveSlotRecord(memory);
    // Kept while another save is in play: back on its own save, the change can still be undone.
    if (!edit.held || record != edit.slotRecord) {
        Report(std::string(text::kNothingToUndo));
        return RunOutcome::Refused;
    }
    if (!Unchanged(memory, edit.journal)) {
        Report(std::string(text::kUndoEditRefused) + std::to_string(edit.setout) +
               std::string(text::kChangedSince) + std::string(edit.run));
        return RunOutcome::Refused;
    }
    EditJournal undone;
    for (std::size_t k = edit.journal.count; k-- > 0;) {
        const EditWord& word = edit.journal.words[k];
        const Exchange outcome =
            memory.CompareExchangeU64(word.address, word.written, word.before).outcome;
        if (outcome != Exchange::Swapped) {
            // The record stays held after a stop, so the undo can be asked for again; it goes
            // ahead only if every word again holds what the change left.
            ReportSetoutStopped(
                edit.setout, text::kUndo,
                outcome == Exchange::Changed ? StopReason::ChangedByGame : StopReason::WriteFailed,
                TakeBackSetoutWords(memory, undone));
            return RunOutcome::Refused;
        }
        // The two values swap places: a word the change took from 5 to 9 is noted as 9 before and
        // 5 written, so TakeBackSetoutWords puts the 9 back.
        undone.words[undone.count++] = EditWord{word.address, word.written, word.before};
    }
    Report(std::string(text::kUndoneBefore) + Described(edit));
    ForgetSetoutEdit();
    return RunOutcome::Landed;
}

}  // namespace pantrix
