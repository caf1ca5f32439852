// Keyboard chords of the settings file: "Ctrl+F1", "ctrl+shift+5", "Alt+0x70".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pantrix {

// Modifier bits of a chord; each stands for either side's key.
enum KeyModifier : std::uint8_t {
    kCtrl = 1,
    kShift = 2,
    kAlt = 4,
};

struct KeyChord {
    std::uint8_t modifiers = 0;  // KeyModifier bits
    std::int32_t key = 0;        // virtual-key code, 1 to 254
    std::string text;            // the chord in its usual spelling, e.g. "Ctrl+Shift+F1"
};

// Reads a chord: Ctrl (or Control), Shift and Alt each at most once, and exactly one key, a name
// (see key_chord.cpp) or a virtual-key code 1 to 254 written with several decimal digits or as
// 0x and hex digits ("5" is the key 5, "0x05" the code 5). Names are matched without regard to
// case. False, with `problem` saying why, for anything else.
bool ParseKeyChord(std::string_view written, KeyChord& chord, std::string& problem);

}  // namespace pantrix
