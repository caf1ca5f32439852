#pragma once

namespace pantrix {

// Finds the save slot being played and fills g_hostAddresses; true once the player is in a
// playable stage. Takes at least 2000 ms.
bool DetectSaveSlot();

}  // namespace pantrix
