// Where the player stands, and how far the nearest camp of the stage is: a look that reads host
// memory and the lists in use, and changes nothing.
#pragma once

namespace pantrix {

// "[Pantrix] Stage 105 at [1250.0, 35.5, -800.0]: camp in reach", ": nearest camp 812 units away
// (Range 500)", ": no camp listed", or outside stages 101 to 199 ": no supply point rule here";
// otherwise "<reason>, where skipped". Needs no save, only the player in a playable stage.
void TellWhere();

}  // namespace pantrix
