/*
 * Carries out one setout change in three stages: check the request, plan the new words, write
 * them. Plan reads the setout to be written into `before` and builds `desired` from it;
 * PlanRestore replaces `desired` from a backup file. The session's backup has to exist before the
 * write, and the write compares against `before`. A journal records what was written, and serves
 * either to take back a stopped change or to keep a landed one for undo.
 */
#include "host/edit/setout_edit.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "config/setout_backup_file.h"
#include "console/report_texts.h"
#include "game/memory_map.h"
#include "host/edit/setout_backup.h"
#include "host/play/outcome_cue.h"
#include "host/play/slot_follow.h"
#include "host/refill/refill_read.h"
#include "host/restore/setout_edit_undo.h"
#include "host/restore/setout_edit_writer.h"
#include "host/restore/take_back.h"
#include "host/save/host_addresses.h"
#include "link/console_link.h"

namespace pantrix {
namespace {

using namespace host_map;
namespace text = report_text;

std::string_view RunOf(SetoutEditKind kind) {
    switch (kind) {
        case SetoutEditKind::Save:
            return text::kSave;
        case SetoutEditKind::Rename:
            return text::kRename;
        case SetoutEditKind::Copy:
            return text::kCopy;
        case SetoutEditKind::Restore:
            break;
    }
    return text::kRestore;
}

// A Save without a name leaves the setout's present name in place.
bool NamesTheSetout(const SetoutEdit& edit) {
    return edit.kind == SetoutEditKind::Rename || (edit.kind == SetoutEditKind::Save && edit.named);
}

// The checks that need no memory; false after the refusal's line.
bool Acceptable(const SetoutEdit& edit) {
    const std::string_view run = RunOf(edit.kind);
    // Both numbers are checked for every kind; where `target` is not used it keeps its default 0.
    for (const std::int32_t setout : {edit.setout, edit.target}) {
        if (!IsSetoutNumber(setout)) {
            Report(text::Skipped(std::string(text::kNoSuchSetout) + std::to_string(setout) +
                                     std::string(text::kDoesNotExist),
                                 run));
            return false;
        }
    }
    if (!NamesTheSetout(edit)) {
        return true;
    }
    if (edit.name.size() > kSetoutNameMax) {
        Report(text::Skipped(text::kNameTooLong, run));
        return false;
    }
    // The cast matters where char is signed: the UTF-8 byte 0xC3 would be negative, fall below
    // 0x20 and be refused as a control character.
    const bool control = std::any_of(edit.name.begin(), edit.name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (control) {
        Report(text::Skipped(text::kNameControl, run));
        return false;
    }
    return true;
}

// The setout's words as they lie, each one 8-byte load.
bool ReadSetoutWords(HostMemory& memory, Address setout, SetoutWords& words) {
    // One word is taken per entry, sizeof(ItemEntry) apart, so the rest of the entry stays out of
    // the plan. Entries, trailing block and name lie one after another in `words`, at the indexes
    // the writer and PlanRestore use too.
    return memory.ReadWords(setout + kSetoutItems, sizeof(ItemEntry), kEntryWords, words.data()) &&
           memory.ReadWords(setout + kSetoutTail, 8, kTailWords, words.data() + kFirstTailWord) &&
           memory.ReadWords(setout + kSetoutName, 8, kNameWords, words.data() + kFirstNameWord);
}

// The field starts as zeros and is copied whole, so a shorter name clears what a longer one left:
// "Boss" over "Explorer" also overwrites "orer".
void NameWords(std::string_view name, SetoutWords& words) {
    std::array<char, kSetoutNameSize> field{};
    std::copy_n(name.begin(), std::min(name.size(), kSetoutNameMax), field.begin());
    std::memcpy(words.data() + kFirstNameWord, field.data(), field.size());
}

// Stops at the first zero byte, or at the field's end when the host's name has none.
std::string NameOf(const SetoutWords& words) {
    std::array<char, kSetoutNameSize> field;
    std::memcpy(field.data(), words.data() + kFirstNameWord, field.size());
    return std::string(field.data(), std::find(field.data(), field.data() + field.size(), '\0'));
}

// What the change reads before it writes, and what it will write.
struct EditPlan {
    Address slotRecord = 0;
    Address setout = 0;  // the setout written
    SetoutWords before;
    SetoutWords desired;
    std::string source;  // Copy: the copied setout's name; Restore: the backup's name
};

// The setout written and its words, and for Save and Copy what they come from. False after the
// refusal's line.
bool Plan(HostMemory& memory, const SetoutEdit& edit, EditPlan& plan) {
    const std::string_view run = RunOf(edit.kind);
    const std::optional<RefillAddresses> at = ResolveRefillAddresses(memory, edit.setout);
    // For Copy, edit.setout is the source and edit.target is written; for the other kinds both
    // roles fall to edit.setout.
    const std::int32_t written = edit.kind == SetoutEditKind::Copy ? edit.target : edit.setout;
    const Address setout = at ? SetoutAddress(at->slotRecord, written) : 0;
    // The test of `at` comes first, as the later ones use it. The source must be readable as well
    // as the setout written; only the latter must be writable.
    if (!at || !memory.Readable(at->setout, kSetoutStride) ||
        !memory.Readable(setout, kSetoutStride)) {
        Report(text::Skipped(text::kSaveNotReadable, run));
        return false;
    }
    if (!memory.Writable(setout, kSetoutStride)) {
        Report(text::Skipped(text::kSaveNotWritable, run));
        return false;
    }
    plan.slotRecord = at->slotRecord;
    plan.setout = setout;
    if (!ReadSetoutWords(memory, setout, plan.before)) {
        Report(text::Skipped(text::kSaveNotReadable, run));
        return false;
    }
    // Starting from the present words means that what a kind does not replace is planned to stay
    // as it is.
    plan.desired = plan.before;
    bool read = true;
    switch (edit.kind) {
        case SetoutEditKind::Save:
            // Entries and trailing block come from what the player carries; the name words are
            // left alone here.
            read =
                memory.ReadWords(at->carried, sizeof(ItemEntry), kEntryWords,
                                 plan.desired.data()) &&
                memory.ReadWords(at->liveTail, 8, kTailWords, plan.desired.data() + kFirstTailWord);
            break;
        case SetoutEditKind::Copy:
            // at->setout was resolved for edit.setout, the source, so this replaces the name along
            // with the contents.
            read = ReadSetoutWords(memory, at->setout, plan.desired);
            plan.source = NameOf(plan.desired);
            break;
        case SetoutEditKind::Rename:
        case SetoutEditKind::Restore:
            break;
    }
    if (!read) {
        Report(text::Skipped(text::kSaveNotReadable, run));
        return false;
    }
    // Done before the unnamed test, so a Save that brings a name can fill a setout that had none.
    if (NamesTheSetout(edit)) {
        NameWords(edit.name, plan.desired);
    }
    // A setout without a name holds nothing: saving carried items there, or copying it over
    // another setout, needs a name.
    const bool unnamed = edit.kind == SetoutEditKind::Save   ? NameOf(plan.desired).empty()
                         : edit.kind == SetoutEditKind::Copy ? plan.source.empty()
                                                             : false;
    if (unnamed) {
        Report(std::string(text::kSetTag) + std::to_string(edit.setout) +
               std::string(text::kHasNoName) + std::string(run) + std::string(text::kSkipped));
        return false;
    }
    return true;
}

// Restore: the setout's name, entries and trailing block as the newest backup made before this
// command holds them.
bool PlanRestore(const SetoutEdit& edit, const std::string& madeNow, EditPlan& plan) {
    static SetoutBytes record;
    // `madeNow` is passed over because a backup written moments ago holds the present state, and
    // restoring from it would change nothing.
    const std::optional<std::string> backup =
        NewestBackupOf(g_hostAddresses.SaveSlot, edit.setout, madeNow, record);
    if (!backup) {
        Report(std::string(text::kNoBackup) + std::to_string(edit.setout) + ", " +
               std::string(text::kRestore) + std::string(text::kSkipped));
        return false;
    }
    // With a base of 0, SetoutWordAddress gives the word's offset inside a record, so the backup's
    // bytes are picked by the same layout as the host's memory.
    for (std::size_t k = 0; k < kSetoutWords; ++k) {
        std::memcpy(&plan.desired[k], record.data() + (SetoutWordAddress(0, k)), 8);
    }
    plan.source = *backup;
    return true;
}

// For Copy, `desired` already carries the source's name: Set3 named Boss copied to Set7 gives "3
// [Boss] to Set7" after the opening words. Rename takes the old name from `before`.
std::string Landed(const SetoutEdit& edit, const EditPlan& plan) {
    const std::string name = NameOf(plan.desired);
    const std::string setout = std::to_string(edit.setout) + " [";
    switch (edit.kind) {
        case SetoutEditKind::Save:
            return std::string(text::kSaved) + setout + name + "]";
        case SetoutEditKind::Rename:
            return std::string(text::kRenamed) + setout + NameOf(plan.before) + "] to [" + name +
                   "]";
        case SetoutEditKind::Copy:
            return std::string(text::kCopied) + setout + name + "] to Set" +
                   std::to_string(edit.target);
        case SetoutEditKind::Restore:
            break;
    }
    return std::string(text::kRestored) + setout + name + "]" + std::string(text::kRestoredFrom) +
           plan.source;
}

}  // namespace

RunOutcome EditSetout(const SetoutEdit& edit) {
    HostMemory& memory = Memory();
    const std::string_view run = RunOf(edit.kind);
    if (!Acceptable(edit)) {
        return RunOutcome::Refused;
    }
    if (TakeBackPending()) {
        Report(std::string(text::kTakingBack));
        return RunOutcome::Refused;
    }
    EditPlan plan;
    if (!Plan(memory, edit, plan)) {
        return RunOutcome::Refused;
    }
    // The first change of this save in the session: its backup first, then read again, so that
    // what is written is planned on the setouts as they are after it.
    const std::uint32_t slot = g_hostAddresses.SaveSlot;
    // Taken before the backup is written, since BackUpSetoutsOnce fills in the name; the restore
    // below needs to know whether the backup is new.
    const bool first = SessionBackup(slot).empty();
    if (first &&
        !(BackUpSetoutsOnce(memory, slot, plan.slotRecord, run) && Plan(memory, edit, plan))) {
        return RunOutcome::Refused;
    }
    // Comes after the second Plan, which would otherwise reset `desired` to the present words. On
    // later changes the session's own backup may be chosen, as it was made before them.
    if (edit.kind == SetoutEditKind::Restore &&
        !PlanRestore(edit, first ? SessionBackup(slot) : std::string(), plan)) {
        return RunOutcome::Refused;
    }

    EditJournal journal;
    StopReason reason = StopReason::WriteFailed;
    const std::int32_t written = edit.kind == SetoutEditKind::Copy ? edit.target : edit.setout;
    if (!WriteSetoutWords(memory, plan.setout, plan.before, plan.desired, journal, reason)) {
        // The take-back is an argument, so it has run before the line is reported and its result
        // can be part of it.
        ReportSetoutStopped(written, run, reason, TakeBackSetoutWords(memory, journal));
        return RunOutcome::Refused;
    }
    // A change that found the setout as it would leave it wrote nothing: the last write stays the
    // one to undo.
    if (journal.count > 0) {
        KeepSetoutEditForUndo(journal, plan.slotRecord, written, run, NameOf(plan.desired));
    }
    Report(Landed(edit, plan));
    return RunOutcome::Landed;
}

// The request is checked before the in-play test, so a bad number or name is refused without
// looking at the game. EditSetout checks again because it can be called directly. Both ways out
// give the sound once.
void EditSetoutInPlay(const SetoutEdit& edit) {
    if (!Acceptable(edit) || !ReadyToWriteInPlay(RunOf(edit.kind))) {
        CueOutcome(RunOutcome::Refused);
        return;
    }
    CueOutcome(EditSetout(edit));
}

}  // namespace pantrix
