#include "host/slot_follow.h"

#include <cstdint>
#include <optional>
#include <string>

#include "console/report_texts.h"
#include "host/detect.h"
#include "host/host_addresses.h"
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
bool Skipped(InPlay inPlay, std::string_view run) {
    if (inPlay == InPlay::Ready) {
        return false;
    }
    Report(report_text::Skipped(
        inPlay == InPlay::NotReadable ? report_text::kSaveNotReadable : report_text::kNotPlaying,
        run));
    os::PlatformSleep(100);
    return true;
}

}  // namespace

void RefillInPlay() {
    if (!Skipped(FollowSwitch(), report_text::kRefill)) {
        Refill();
    }
}

void UndoInPlay() {
    if (!Skipped(FollowSwitch(), report_text::kUndo)) {
        Undo();
    }
}

void ListInPlay() {
    if (FollowSwitch() == InPlay::NotReadable) {
        Report(report_text::Skipped(report_text::kSaveNotReadable, report_text::kList));
        return;
    }
    ListSetouts();
}

void PreviewInPlay(std::int32_t setout) {
    if (FollowSwitch() == InPlay::NotReadable) {
        Report(report_text::Skipped(report_text::kSaveNotReadable, report_text::kPreview));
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
