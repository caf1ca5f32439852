// The refill of the carried items from a setout.
#pragma once

#include "host/model/run_outcome.h"

namespace pantrix {

// Who asked for a refill: a key, chord, pad button or console command, or the player's arrival at
// a camp with AutoRefill on. An arrival refill that would change nothing writes nothing, logs
// nothing and leaves the last refill to undo as it was.
enum class RefillCause { Asked, Arrival };

// Makes the loaded slot's carried items equal to setout g_currentSetout and copies its trailing
// block into the save; unless NoStock is on, settles storage first. Resolves the save data chain
// of the detected slot (g_hostAddresses.SaveSlot) again before it reads, checks every range it
// will touch and changes nothing when one is not accessible. Each entry it changes gets its final
// value in one 8-byte compare-and-exchange against what it read: an entry the game changed
// meanwhile, or a write that fails, stops the refill and takes back every store before it
// (take_back.h). It never writes over the game, and never makes or loses an item without a line
// that names it. Starts nothing while an earlier take-back is pending. Ends with a 100 ms pause
// on every path.
RunOutcome Refill(RefillCause cause = RefillCause::Asked);

// Whether Refill() would now be refused only for a while: the last refill still being taken back,
// or the save data not writable. Says nothing, writes nothing.
bool RefillWaits();

}  // namespace pantrix
