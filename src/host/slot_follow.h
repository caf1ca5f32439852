// The refill, its undo, the read-only looks and a pending take-back, each on the save being
// played: the slot whose activity counter advanced last. When that is not the cached slot, the
// player has switched saves and that slot is taken first.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/refill.h"

namespace pantrix {

// The test before every write to the save in play (a refill, an undo, any other write, named
// `run` in its line): follows the save in play, whose data must be readable, with the player in a
// playable stage there. Otherwise one "<reason>, <run> skipped" line through Report, and false.
bool ReadyToWriteInPlay(std::string_view run);

// Refill() on the save in play. After a switch: "[Pantrix] Loaded Save Slot <i>" and the slot's
// addresses. Before every refill the detection's player and stage tests run there and must pass
// before anything is written (otherwise one "refill skipped" line and the refill's pause). Ends
// with the outcome's sound (outcome_cue.h).
void RefillInPlay(RefillCause cause = RefillCause::Asked);

// Undo() likewise, with its sound. The undo record stays with the slot record it was made on, so
// after a switch there is nothing to undo until the player is back on that save.
void UndoInPlay();

// The read-only looks (ListSetouts, PreviewRefill) at the save in play: after a switch they read
// the new save, as the refill would. They need no player there; the preview says whether the
// refill would run.
void ListInPlay();
void PreviewInPlay(std::int32_t setout);

// ContinueTakeBack(), after the same look at the counters while one is pending: a take-back of a
// save the player has left ends at once with its line and writes nothing more there.
void ContinueTakeBackInPlay();

// Forgets the counters' readings (tests start from a clean state).
void ResetSaveInPlay();

}  // namespace pantrix
