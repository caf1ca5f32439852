/*
 * Turns a run's outcome into at most one cue, after checking the Sound setting.
 */
#include "host/play/outcome_cue.h"

#include "config/settings.h"
#include "platform/os.h"

namespace pantrix {

void CueOutcome(RunOutcome outcome) {
    if (!g_settings.Sound || outcome == RunOutcome::Unchanged) {
        return;
    }
    os::PlayCue(outcome == RunOutcome::Landed ? os::Cue::Done : os::Cue::Refused);
}

}  // namespace pantrix
