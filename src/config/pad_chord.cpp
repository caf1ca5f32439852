/*
 * Turns a written gamepad chord into a button mask and a spelling in table order. ParsePadChord
 * looks each part up in kButtons and collects the bits, then walks the same table again to build
 * the text. A bit of 0 stands for an unknown name, so each table entry needs a nonzero bit.
 */
#include "config/pad_chord.h"

#include <array>

#include "config/chord_parts.h"
#include "config/json_problems.h"

namespace pantrix {
namespace {

struct Button {
    const char* name;
    std::uint32_t bit;
};

// In the order a chord is spelled back.
constexpr std::array<Button, 16> kButtons{{
    {"Back", pad_button::kBack},
    {"Start", pad_button::kStart},
    {"LB", pad_button::kLB},
    {"RB", pad_button::kRB},
    {"LT", pad_button::kLT},
    {"RT", pad_button::kRT},
    {"LS", pad_button::kLS},
    {"RS", pad_button::kRS},
    {"A", pad_button::kA},
    {"B", pad_button::kB},
    {"X", pad_button::kX},
    {"Y", pad_button::kY},
    {"DPadUp", pad_button::kDPadUp},
    {"DPadDown", pad_button::kDPadDown},
    {"DPadLeft", pad_button::kDPadLeft},
    {"DPadRight", pad_button::kDPadRight},
}};

}  // namespace

// The chord is reset first; after a failure it may hold the buttons read so far, with empty text.
bool ParsePadChord(std::string_view written, PadChord& chord, std::string& problem) {
    chord = PadChord();
    problem.clear();
    for (const std::string_view part : ChordParts(written)) {
        if (part.empty()) {
            problem = "a part between the + signs is empty";
            return false;
        }
        std::uint32_t bit = 0;
        for (const Button& button : kButtons) {
            if (SameName(part, button.name)) {
                bit = button.bit;
            }
        }
        if (bit == 0) {
            problem = "no pad button is named " + PlainAscii(part);
            return false;
        }
        if ((chord.buttons & bit) != 0) {
            problem = "it names " + PlainAscii(part) + " twice";
            return false;
        }
        chord.buttons |= bit;
    }
    // Goes by the table, not by the written order: "dpadup+back" gives mask 0x0021 and the text
    // "Back+DPadUp".
    for (const Button& button : kButtons) {
        if ((chord.buttons & button.bit) != 0) {
            if (!chord.text.empty()) {
                chord.text += '+';
            }
            chord.text += button.name;
        }
    }
    return true;
}

}  // namespace pantrix
