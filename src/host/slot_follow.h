// The refill, its undo and a pending take-back, each on the save being played: when the activity
// counters show that the player has switched to another save slot, that slot is taken first.
#pragma once

#include <cstdint>

#include "host/refill.h"

namespace pantrix {

// Refill() on the save in play. After a switch: "[Pantrix] Loaded Save Slot <i>", the slot's
// addresses, and the player and stage tests, which must pass before anything is written there
// (otherwise one "refill skipped" line and the refill's pause). No counter advancing, or the
// cached slot's: the cached slot, as before. Ends with the outcome's sound (outcome_cue.h).
void RefillInPlay(RefillCause cause = RefillCause::Asked);

// Undo() likewise, with its sound. The undo record stays with the slot record it was made on, so
// after a switch there is nothing to undo until the player is back on that save.
void UndoInPlay();

// The read-only looks (ListSetouts, PreviewRefill) at the save in play: after a switch they read
// the new save, as the refill would; they need no player there.
void ListInPlay();
void PreviewInPlay(std::int32_t setout);

// ContinueTakeBack(), after the same look at the counters while one is pending: a take-back of a
// save the player has left gets one last try there and is then dropped with its line.
void ContinueTakeBackInPlay();

// Forgets the counters' readings and any switch in progress (tests start from a clean state).
void ResetSaveInPlay();

}  // namespace pantrix
