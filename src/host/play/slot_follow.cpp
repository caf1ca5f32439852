#include "host/play/slot_follow.h"

#include <cstdint>
#include <string>

#include "console/report_texts.h"
#include "host/look/preview.h"
#include "host/play/outcome_cue.h"
#include "host/play/refill.h"
#include "host/restore/setout_edit_undo.h"
#include "host/restore/take_back.h"
#include "host/restore/undo.h"
#include "host/save/detect.h"
#include "host/save/host_addresses.h"
#include "host/save/slot_watch.h"
#include "link/console_link.h"
#include "platform/host_memory.h"
#include "platform/os.h"

namespace pantrix {
namespace {

enum class InPlay { Ready, NotKnown, NotReadable, NotPlaying };

// The cached addresses are those of the save in play as last announced; false from the look that
// forgot the save in play until it is known again.
bool g_announced = true;

// Points the cached addresses at the save in play: the slot whose counter advanced last. Once it
// is known after a look that forgot it, or on a switch, the slot line goes to the console too, so
// that what it shows of the save is read again.
InPlay Follow() {
    WatchSaveSlots();
    if (!SaveInPlayKnown()) {
        g_announced = false;
        EndTakeBack();  // the player has left the save it was written to: nothing more goes there
        return InPlay::NotKnown;
    }
    const std::uint32_t slot = SlotInPlay(g_hostAddresses.SaveSlot);
    if (slot == g_hostAddresses.SaveSlot && g_announced) {
        return InPlay::Ready;
    }
    if (slot != g_hostAddresses.SaveSlot) {
        EndTakeBack();  // the player switched to another save
    }
    if (!UseSaveSlot(Memory(), slot, SlotLine::Reported)) {
        return InPlay::NotReadable;
    }
    g_announced = true;
    return InPlay::Ready;
}

// A write goes only to the save in play, known, with the player in a playable stage there: at the
// title screen, or while a stage loads, the save data may hold a save nobody plays.
InPlay ReadyToWrite() {
    const InPlay inPlay = Follow();
    if (inPlay != InPlay::Ready) {
        return inPlay;
    }
    return PlayerInPlayableStage(Memory()) ? InPlay::Ready : InPlay::NotPlaying;
}

std::string_view Reason(InPlay inPlay) {
    switch (inPlay) {
        case InPlay::NotKnown:
            return report_text::kNotKnown;
        case InPlay::NotPlaying:
            return report_text::kNotPlaying;
        case InPlay::Ready:
        case InPlay::NotReadable:
            break;
    }
    return report_text::kSaveNotReadable;
}

// A refill or an undo that does not run still reports why and pauses as one that does.
bool Skipped(std::string_view run) {
    if (ReadyToWriteInPlay(run)) {
        return false;
    }
    os::PlatformSleep(100);
    return true;
}

// The read-only looks need the save in play known and readable, not the player.
bool ReadyToLook(std::string_view run) {
    const InPlay inPlay = Follow();
    if (inPlay == InPlay::Ready) {
        return true;
    }
    Report(report_text::Skipped(Reason(inPlay), run));
    return false;
}

}  // namespace

void FollowSaveInPlay() {
    Follow();
}

bool ReadyToWriteInPlay(std::string_view run) {
    const InPlay inPlay = ReadyToWrite();
    if (inPlay == InPlay::Ready) {
        return true;
    }
    Report(report_text::Skipped(Reason(inPlay), run));
    return false;
}

bool RefillWaitsInPlay() {
    return Follow() == InPlay::NotKnown || RefillWaits();
}

void RefillInPlay(RefillCause cause) {
    CueOutcome(Skipped(report_text::kRefill) ? RunOutcome::Refused : Refill(cause));
    NoteRefillForUndo();
}

void UndoInPlay() {
    // The last write is what undo undoes: a refill, or a setout change.
    CueOutcome(Skipped(report_text::kUndo) ? RunOutcome::Refused
               : SetoutEditToUndo()        ? UndoSetoutEdit()
                                           : Undo());
}

void ListInPlay() {
    if (ReadyToLook(report_text::kList)) {
        ListSetouts();
    }
}

void PreviewInPlay(std::int32_t setout) {
    const InPlay inPlay = Follow();
    if (inPlay == InPlay::NotReadable) {
        Report(report_text::Skipped(report_text::kSaveNotReadable, report_text::kPreview));
        return;
    }
    // Not known yet: the cached save is shown, and the verdict says a refill would wait.
    PreviewRefill(setout, inPlay == InPlay::Ready && PlayerInPlayableStage(Memory()),
                  inPlay == InPlay::Ready);
}

void ContinueTakeBackInPlay() {
    if (!TakeBackPending()) {
        return;
    }
    Follow();
    ContinueTakeBack();
}

void ResetSaveInPlay() {
    ResetSlotWatch();
    g_announced = true;
}

}  // namespace pantrix
