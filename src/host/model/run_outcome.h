// How a refill or an undo ended, for what tells the player: its line, its sound.
#pragma once

namespace pantrix {

// How a refill or undo ended: it landed, it was refused or stopped (its line says why), or, for an
// automatic refill only, there was nothing to change.
enum class RunOutcome { Landed, Refused, Unchanged };

}  // namespace pantrix
