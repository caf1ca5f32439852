#include "host/slot_follow.h"

#include <cstdint>
#include <optional>
#include <string>

#include "host/detect.h"
#include "host/host_addresses.h"
#include "host/outcome_cue.h"
#include "host/preview.h"
#include "host/refill.h"
#include "host/slot_watch.h"
#include "host/take_back.h"
#include "host/undo.h"
#include "link/console_link.h"
#include "platform/host_memory.h"
#include "platform/os.h"

namespace pantrix {
namespace {

enum class InPlay { Ready, NotReadable, NotPlaying };

// False from a switch until the player is found in a playable stage of the new save; start-up
// found them in the first one.
bool g_playerFound = true;

InPlay FollowSwitch() {
    WatchSaveSlots();
    HostMemory& memory = Memory();
    if (const std::optional<std::uint32_t> slot = SwitchedSlot(g_hostAddresses.SaveSlot)) {
        ContinueTakeBack();  // the last try on the save it was written to
        if (!UseSaveSlot(memory, *slot)) {
            return InPlay::NotReadable;
        }
        g_playerFound = false;
        ContinueTakeBack();  // still pending: dropped, its slot record is not the one in play
    }
    if (!g_playerFound) {
        g_playerFound = PlayerInPlayableStage(memory);
    }
    return g_playerFound ? InPlay::Ready : InPlay::NotPlaying;
}

// A refill or an undo that does not run still reports why and pauses as one that does.
bool Skipped(InPlay inPlay, const char* run) {
    if (inPlay == InPlay::Ready) {
        return false;
    }
    Report(std::string(inPlay == InPlay::NotReadable
                           ? "[Pantrix] Save data not readable, "
                           : "[Pantrix] Player not in a playable stage, ") +
           run + " skipped");
    os::PlatformSleep(100);
    return true;
}

}  // namespace

void RefillInPlay(RefillCause cause) {
    CueOutcome(Skipped(FollowSwitch(), "refill") ? RunOutcome::Refused : Refill(cause));
}

void UndoInPlay() {
    CueOutcome(Skipped(FollowSwitch(), "undo") ? RunOutcome::Refused : Undo());
}

void ListInPlay() {
    if (FollowSwitch() == InPlay::NotReadable) {
        Report("[Pantrix] Save data not readable, list skipped");
        return;
    }
    ListSetouts();
}

void PreviewInPlay(std::int32_t setout) {
    if (FollowSwitch() == InPlay::NotReadable) {
        Report("[Pantrix] Save data not readable, preview skipped");
        return;
    }
    PreviewRefill(setout);
}

void ContinueTakeBackInPlay() {
    if (!TakeBackPending()) {
        return;
    }
    FollowSwitch();
    ContinueTakeBack();
}

void ResetSaveInPlay() {
    ResetSlotWatch();
    g_playerFound = true;
}

}  // namespace pantrix
