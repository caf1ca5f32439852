#include "host/slot_follow.h"

#include <cstdint>
#include <string>

#include "console/report_texts.h"
#include "host/detect.h"
#include "host/host_addresses.h"
#include "host/outcome_cue.h"
#include "host/preview.h"
#include "host/refill.h"
#include "host/setout_edit_undo.h"
#include "host/slot_watch.h"
#include "host/take_back.h"
#include "host/undo.h"
#include "link/console_link.h"
#include "platform/host_memory.h"
#include "platform/os.h"

namespace pantrix {
namespace {

enum class InPlay { Ready, NotReadable, NotPlaying };

// Points the cached addresses at the save in play: the slot whose counter advanced last. False
// when that save's data chain cannot be read.
bool FollowSaveInPlay() {
    WatchSaveSlots();
    const std::uint32_t slot = SlotInPlay(g_hostAddresses.SaveSlot);
    if (slot == g_hostAddresses.SaveSlot) {
        return true;
    }
    // The player switched to another save.
    EndTakeBack();  // the player has left the save it was written to: nothing more goes there
    return UseSaveSlot(Memory(), slot);
}

// A refill or an undo writes only while the player is in a playable stage of the save in play:
// at the title screen, or while a stage loads, the save data may hold a save nobody plays.
InPlay ReadyToWrite() {
    if (!FollowSaveInPlay()) {
        return InPlay::NotReadable;
    }
    return PlayerInPlayableStage(Memory()) ? InPlay::Ready : InPlay::NotPlaying;
}

// A refill or an undo that does not run still reports why and pauses as one that does.
bool Skipped(std::string_view run) {
    if (ReadyToWriteInPlay(run)) {
        return false;
    }
    os::PlatformSleep(100);
    return true;
}

}  // namespace

bool ReadyToWriteInPlay(std::string_view run) {
    const InPlay inPlay = ReadyToWrite();
    if (inPlay == InPlay::Ready) {
        return true;
    }
    Report(report_text::Skipped(
        inPlay == InPlay::NotReadable ? report_text::kSaveNotReadable : report_text::kNotPlaying,
        run));
    return false;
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
    if (!FollowSaveInPlay()) {
        Report(report_text::Skipped(report_text::kSaveNotReadable, report_text::kList));
        return;
    }
    ListSetouts();
}

void PreviewInPlay(std::int32_t setout) {
    if (!FollowSaveInPlay()) {
        Report(report_text::Skipped(report_text::kSaveNotReadable, report_text::kPreview));
        return;
    }
    PreviewRefill(setout, PlayerInPlayableStage(Memory()));
}

void ContinueTakeBackInPlay() {
    if (!TakeBackPending()) {
        return;
    }
    FollowSaveInPlay();
    ContinueTakeBack();
}

void ResetSaveInPlay() {
    ResetSlotWatch();
}

}  // namespace pantrix
