// The sound a refill or undo ends with, for players who never look at the log.
#pragma once

#include "host/model/run_outcome.h"

namespace pantrix {

// With Sound on: the "done" cue when the run landed, the "refused" cue when it was refused or
// stopped, none when an automatic refill had nothing to change. With Sound off, nothing at all.
// Never waits for the sound.
void CueOutcome(RunOutcome outcome);

}  // namespace pantrix
