/*
 * Turns a written chord into modifier bits, one virtual-key code and a uniform spelling.
 * ParseKeyChord takes the parts in order and tries each as a modifier first and as a key second;
 * KeyOf goes from single characters through F and Numpad keys and the name table to numeric codes.
 * Key code 0 means no key throughout, which is why a written code 0 is refused. KeyText then
 * spells the code back, so different spellings of one key end in the same text.
 */
#include "config/key_chord.h"

#include <array>
#include <charconv>
#include <utility>

#include "config/chord_parts.h"
#include "config/json_problems.h"

namespace pantrix {
namespace {

// Several names may share a key; KeyText takes the first match, so 0x2D is spelled "Insert", and a
// preferred name must stand before its short form.
struct Name {
    const char* name;
    std::int32_t key;
};

// Names players use for keys beyond the letters, digits, F1-F24 and Numpad0-Numpad9.
constexpr std::array<Name, 38> kNames{{
    {"Home", 0x24},
    {"End", 0x23},
    {"Insert", 0x2D},
    {"Ins", 0x2D},
    {"Delete", 0x2E},
    {"Del", 0x2E},
    {"PageUp", 0x21},
    {"PgUp", 0x21},
    {"PageDown", 0x22},
    {"PgDn", 0x22},
    {"Up", 0x26},
    {"Down", 0x28},
    {"Left", 0x25},
    {"Right", 0x27},
    {"Space", 0x20},
    {"Enter", 0x0D},
    {"Tab", 0x09},
    {"Escape", 0x1B},
    {"Esc", 0x1B},
    {"Backspace", 0x08},
    {"Pause", 0x13},
    {"ScrollLock", 0x91},
    {"PrintScreen", 0x2C},
    {"NumpadAdd", 0x6B},
    {"NumpadSubtract", 0x6D},
    {"NumpadMultiply", 0x6A},
    {"NumpadDivide", 0x6F},
    {"NumpadDecimal", 0x6E},
    {"Minus", 0xBD},
    {"Equals", 0xBB},
    {"Comma", 0xBC},
    {"Period", 0xBE},
    {"Slash", 0xBF},
    {"Backslash", 0xDC},
    {"Semicolon", 0xBA},
    {"MouseMiddle", 0x04},
    {"Mouse4", 0x05},
    {"Mouse5", 0x06},
}};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "F1".."F24" and "Numpad0".."Numpad9": the number after the prefix, or -1.
int NumberAfter(std::string_view part, std::string_view prefix) {
    if (part.size() <= prefix.size() || !SameName(part.substr(0, prefix.size()), prefix)) {
        return -1;
    }
    int number = 0;
    for (const char c : part.substr(prefix.size())) {
        // Checked before each step, so the number reaches 1009 at most and cannot overflow; the
        // callers' ranges refuse what is too large.
        if (!IsDigit(c) || number > 100) {
            return -1;
        }
        number = number * 10 + (c - '0');
    }
    // A leading zero is refused unless it is the only digit: "F01" gives -1, "Numpad0" gives 0.
    return part[prefix.size()] == '0' && part.size() > prefix.size() + 1 ? -1 : number;
}

// The virtual-key code a name or number stands for, 0 for none; `problem` says why.
std::int32_t KeyOf(std::string_view part, std::string& problem) {
    if (part.size() == 1) {
        const char c = part[0];
        if (IsDigit(c)) {
            return c;  // VK '0'..'9'
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            // Clearing bit 0x20 turns a lower-case ASCII letter into its capital: 'f', 0x66,
            // becomes 0x46.
            return c & ~0x20;  // VK 'A'..'Z'
        }
    }
    if (const int f = NumberAfter(part, "F"); f >= 1 && f <= 24) {
        return 0x70 + f - 1;
    }
    if (const int pad = NumberAfter(part, "Numpad"); pad >= 0 && pad <= 9) {
        return 0x60 + pad;
    }
    for (const Name& name : kNames) {
        if (SameName(part, name.name)) {
            return name.key;
        }
    }
    // Reading part[0] relies on ParseKeyChord having refused empty parts.
    if (IsDigit(part[0])) {
        // std::from_chars takes no 0x prefix, so it is skipped here. A bare "0x" counts as
        // decimal, stops at the x and is refused by the end == last test, as is "12ab".
        const bool hex = part.size() > 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X');
        const char* first = part.data() + (hex ? 2 : 0);
        const char* last = part.data() + part.size();
        unsigned value = 0;
        const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
        if (error == std::errc() && end == last && value >= 1 && value <= 254) {
            return static_cast<std::int32_t>(value);
        }
        problem = "the key code " + PlainAscii(part) + " is not 1 to 254";
        return 0;
    }
    problem = "no key is named " + PlainAscii(part);
    return 0;
}

// The modifier bit a name stands for, 0 for none.
std::uint8_t ModifierOf(std::string_view part) {
    if (SameName(part, "Ctrl") || SameName(part, "Control")) {
        return kCtrl;
    }
    if (SameName(part, "Shift")) {
        return kShift;
    }
    return SameName(part, "Alt") ? kAlt : 0;
}

// The usual spelling of a key: its name when it has one, else 0x and hex digits.
std::string KeyText(std::int32_t key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        return std::string(1, static_cast<char>(key));
    }
    // Appended, not `literal + std::string&&`: GCC 12 at -O3 warns of an overlapping copy there.
    if (key >= 0x70 && key <= 0x87) {
        return std::string("F").append(std::to_string(key - 0x70 + 1));
    }
    if (key >= 0x60 && key <= 0x69) {
        return std::string("Numpad").append(std::to_string(key - 0x60));
    }
    for (const Name& name : kNames) {
        if (name.key == key) {
            return name.name;
        }
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[key >> 4] + kDigits[key & 0xF];
}

}  // namespace

bool ParseKeyChord(std::string_view written, KeyChord& chord, std::string& problem) {
    // On failure the chord may keep the modifiers or key found so far, but its text stays empty.
    chord = KeyChord();
    problem.clear();
    for (const std::string_view part : ChordParts(written)) {
        if (part.empty()) {
            problem = "a part between the + signs is empty";
            return false;
        }
        if (const std::uint8_t modifier = ModifierOf(part)) {
            if ((chord.modifiers & modifier) != 0) {
                problem = "it names " + PlainAscii(part) + " twice";
                return false;
            }
            chord.modifiers |= modifier;
            continue;
        }
        // Tested before KeyOf would overwrite the first key, so "F1+Foo" is reported as a second
        // key, not as an unknown name.
        if (chord.key != 0) {
            problem = "it names more than one key besides Ctrl, Shift and Alt";
            return false;
        }
        chord.key = KeyOf(part, problem);
        if (chord.key == 0) {
            return false;
        }
    }
    if (chord.key == 0) {
        problem = "it has no key besides Ctrl, Shift and Alt";
        return false;
    }
    // The fixed order makes the spelling independent of the written one: "alt+ctrl+0x70" becomes
    // "Ctrl+Alt+F1".
    for (const auto& [bit, name] :
         {std::pair{kCtrl, "Ctrl+"}, {kShift, "Shift+"}, {kAlt, "Alt+"}}) {
        if ((chord.modifiers & bit) != 0) {
            chord.text += name;
        }
    }
    chord.text += KeyText(chord.key);
    return true;
}

}  // namespace pantrix
