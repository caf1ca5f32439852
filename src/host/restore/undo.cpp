#include "host/restore/undo.h"

#include <optional>
#include <string>

#include "config/settings.h"
#include "console/report_texts.h"
#include "host/camp/supply_point_rule.h"
#include "host/restore/take_back.h"
#include "host/save/host_addresses.h"
#include "host/save/slot_watch.h"
#include "link/console_link.h"
#include "platform/os.h"

namespace pantrix {

UndoRecord g_undoRecord;

namespace {

// Every word still as the refill left it; unreadable counts as changed.
bool Unchanged(HostMemory& memory, const Journal& journal) {
    for (std::size_t k = 0; k < journal.count; ++k) {
        if (memory.ReadPointer(journal.records[k].address) != journal.records[k].written) {
            return false;
        }
    }
    return true;
}

RunOutcome UndoLastRefill(HostMemory& memory) {
    if (TakeBackPending()) {
        Report(std::string(report_text::kTakingBack));
        return RunOutcome::Refused;
    }
    if (g_settings.LimitRange && !IsNearSupplyPoint(report_text::kUndo)) {
        return RunOutcome::Refused;
    }
    const std::optional<Address> record = ResolveSlotRecord(memory);
    // Kept while another save is in play: back on its own save, the refill can still be undone.
    if (!g_undoRecord.held || record != g_undoRecord.slotRecord) {
        Report(std::string(report_text::kNothingToUndo));
        return RunOutcome::Refused;
    }
    const SaveMark save = MarkSave(memory, *record);
    const Journal& refill = g_undoRecord.journal;
    if (!Unchanged(memory, refill)) {
        Report(std::string(report_text::kUndoRefused));
        return RunOutcome::Refused;
    }

    // The undo's own stores, so that an undo cut off partway is itself taken back.
    Journal& undone = g_refillJournal;
    undone.count = 0;
    undone.carried = refill.carried;
    undone.storage = refill.storage;
    for (std::size_t k = refill.count; k-- > 0;) {
        const JournalRecord& word = refill.records[k];
        // Nothing is written once the player object has gone (the title screen).
        const Exchange outcome =
            PlayerObjectPresent()
                ? memory.CompareExchangeU64(word.address, word.written, word.before).outcome
                : Exchange::Failed;
        if (outcome != Exchange::Swapped) {
            TakeBack(memory,
                     Stopped{word.part, outcome == Exchange::Changed ? StopReason::ChangedByGame
                                                                     : StopReason::WriteFailed},
                     true, save);
            return RunOutcome::Refused;
        }
        undone.Add(JournalRecord{word.address, word.written, word.before, word.part});
    }
    ForgetUndo();
    Report(std::string(report_text::kUndone) + std::to_string(g_undoRecord.setout) + " [" +
           g_undoRecord.name + "]");
    return RunOutcome::Landed;
}

}  // namespace

void KeepForUndo(const Journal& journal, Address slotRecord, std::int32_t setout,
                 const std::string& name) {
    g_undoRecord.held = true;
    g_undoRecord.journal.CopyFrom(journal);
    g_undoRecord.slotRecord = slotRecord;
    g_undoRecord.setout = setout;
    g_undoRecord.name = name;
}

void ForgetUndo() {
    g_undoRecord.held = false;
}

RunOutcome Undo() {
    const RunOutcome outcome = UndoLastRefill(Memory());
    os::PlatformSleep(100);
    return outcome;
}

}  // namespace pantrix
