// The keys of one pass: the plain hotkeys and the SetoutKeys chords.
#pragma once

#include <cstdint>

#include "plugin/key_focus.h"

namespace pantrix {

// Fires the SetoutKeys chords whose key and modifiers are pressed: for each key only the one with
// the most modifiers, so that Ctrl+Shift+F1 does not also fire Ctrl+F1. A modifier counts when
// either of its keys is down or was pressed since the last pass (the two keys of each modifier
// that a chord uses, and every chord key, are asked in every pass, so a key pressed before its
// modifiers never fires the chord later); the chord's key acts only as KeyPressActs lets it, the
// modifiers only qualify it. Each fired chord logs "[Pantrix] [Keys] <chord>: change setout to
// <n>", makes n current, saves it and refills. Called once a pass, chords or none: what
// KeyTakenByChord answers starts afresh here.
void FireSetoutKeys();

// Fires KeyMarkCamp when its key and modifiers are pressed, as the SetoutKeys chords count them:
// logs "[Pantrix] [Keys] <chord>: camp here" and marks the camp. FireSetoutKeys ends with it.
void FireMarkCampKey();

// True when a chord of this key fired in the pass: the plain hotkey of that key then stays quiet.
bool KeyTakenByChord(std::int32_t virtualKey);

// What a key, chord or pad button that picks a setout does: makes it current, saves it as the last
// setout and refills from it.
void ChangeSetout(std::int32_t setout);

}  // namespace pantrix
