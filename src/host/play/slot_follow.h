// The refill, its undo, the read-only looks and a pending take-back, each on the save being
// played: the slot whose activity counter advanced last. When that is not the cached slot, the
// player has switched saves and that slot is taken first. From a look without the player object
// (the title screen) until a counter is seen advancing with the player present, the save in play
// is not known and nothing is written.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/play/refill.h"

namespace pantrix {

// One look at the save in play, for every pass: follows a switch, ends a take-back of a save the
// player has left, and once the save in play is known again after the title screen, or on a
// switch, reports "[Pantrix] Loaded Save Slot <i>" (to the console too) and takes its addresses.
void FollowSaveInPlay();

// The test before every write to the save in play (a refill, an undo, any other write, named
// `run` in its line): follows the save in play, which must be known ("[Pantrix] Save in play not
// known yet, <run> skipped"), its data readable, with the player in a playable stage there.
// Otherwise one "<reason>, <run> skipped" line through Report, and false.
bool ReadyToWriteInPlay(std::string_view run);

// Whether a refill asked for now would be refused only for a while (the save in play not known
// yet, the last refill still being taken back, the save data not writable); says nothing. Follows
// the save in play first.
bool RefillWaitsInPlay();

// Refill() on the save in play, once ReadyToWriteInPlay passes (otherwise its one "refill skipped"
// line and the refill's pause). Ends with the outcome's sound (outcome_cue.h).
void RefillInPlay(RefillCause cause = RefillCause::Asked);

// Undo() likewise, with its sound. The undo record stays with the slot record it was made on, so
// after a switch there is nothing to undo until the player is back on that save.
void UndoInPlay();

// The read-only looks (ListSetouts, PreviewRefill) at the save in play: after a switch they read
// the new save, as the refill would. They need no player there; the preview says whether the
// refill would run. While the save in play is not known the list is skipped with that reason, and
// the preview shows the save last in play with a verdict that names it.
void ListInPlay();
void PreviewInPlay(std::int32_t setout);

// ContinueTakeBack(), after the same look at the counters while one is pending: a take-back of a
// save the player has left ends at once with its line and writes nothing more there.
void ContinueTakeBackInPlay();

// Forgets the counters' readings (tests start from a clean state).
void ResetSaveInPlay();

}  // namespace pantrix
