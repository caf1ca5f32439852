// Gamepad chords of the settings file: buttons joined by '+', e.g. "Back+DPadUp".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pantrix {

// A pad's buttons as one mask: the low 16 bits as the system's gamepad library reports them, the
// two triggers above them.
namespace pad_button {
inline constexpr std::uint32_t kDPadUp = 0x0001;
inline constexpr std::uint32_t kDPadDown = 0x0002;
inline constexpr std::uint32_t kDPadLeft = 0x0004;
inline constexpr std::uint32_t kDPadRight = 0x0008;
inline constexpr std::uint32_t kStart = 0x0010;
inline constexpr std::uint32_t kBack = 0x0020;
inline constexpr std::uint32_t kLS = 0x0040;
inline constexpr std::uint32_t kRS = 0x0080;
inline constexpr std::uint32_t kLB = 0x0100;
inline constexpr std::uint32_t kRB = 0x0200;
inline constexpr std::uint32_t kA = 0x1000;
inline constexpr std::uint32_t kB = 0x2000;
inline constexpr std::uint32_t kX = 0x4000;
inline constexpr std::uint32_t kY = 0x8000;
inline constexpr std::uint32_t kLT = 0x10000;
inline constexpr std::uint32_t kRT = 0x20000;
}  // namespace pad_button

struct PadChord {
    std::uint32_t buttons = 0;  // pad_button bits; 0: no chord
    std::string text;           // the chord in its usual spelling, e.g. "Back+DPadUp"
};

// Reads a chord of one or more distinct buttons: A, B, X, Y, LB, RB, LT, RT, Back, Start, LS, RS,
// DPadUp, DPadDown, DPadLeft, DPadRight, any case. False, with `problem` saying why, otherwise.
bool ParsePadChord(std::string_view written, PadChord& chord, std::string& problem);

}  // namespace pantrix
