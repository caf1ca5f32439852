// Marking the camp the player stands at, and forgetting a marked one: each a change of
// PantrixCamps.json, made only on the save in play with the player in a playable stage, and in
// use at once. Each answers with one line through Report.
#pragma once

namespace pantrix {

// Adds the player's position as a camp of the current stage (101 to 199), unless a camp of
// either list is in reach already: "[Pantrix] Camp marked: stage 105 at [1250.0, 35.5, -800.0]",
// "[Pantrix] Camp already listed: stage 105 at [...] is in reach", or "<reason>, camp skipped".
void MarkCampHere();

// Removes the marked camp of the current stage nearest to the player within reach:
// "[Pantrix] Camp forgotten: stage 105 at [...]", or "<reason>, forget skipped".
void ForgetCampHere();

}  // namespace pantrix
