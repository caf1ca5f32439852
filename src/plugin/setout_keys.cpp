#include "plugin/setout_keys.h"

#include <bitset>

#include "config/last_setout.h"
#include "config/settings.h"
#include "host/mark/camp_marking.h"
#include "host/play/slot_follow.h"
#include "log/log.h"
#include "platform/os.h"
#include "plugin/key_focus.h"

namespace pantrix {
namespace {

// Keys a chord took in this pass; a fixed array over the virtual-key codes, so a pass allocates
// nothing.
constexpr std::size_t kKeys = 256;
std::bitset<kKeys> g_taken;

// The virtual-key codes of each modifier's two keys (VK_LCONTROL, VK_RCONTROL, ...). The system
// keeps the "pressed since the last query" bit on these, not on VK_CONTROL and its kind.
struct ModifierKeys {
    KeyModifier modifier;
    std::int32_t left;
    std::int32_t right;
};
constexpr ModifierKeys kModifierKeys[] = {
    {kCtrl, 0xA2, 0xA3},
    {kShift, 0xA0, 0xA1},
    {kAlt, 0xA4, 0xA5},
};

bool IsKeyCode(std::int32_t virtualKey) {
    return virtualKey >= 0 && virtualKey < static_cast<std::int32_t>(kKeys);
}

// The modifiers of `wanted` that are down or were pressed since the last pass: a quick Ctrl+F1 is
// often let go before the pass that sees F1. Asked in every pass, so that a press long ago does
// not count.
std::uint8_t PressedModifiers(std::uint8_t wanted) {
    std::uint8_t pressed = 0;
    for (const ModifierKeys& keys : kModifierKeys) {
        // Both keys asked, so that neither keeps a press from long ago.
        if ((wanted & keys.modifier) != 0 &&
            (PassKeyState(keys.left) | PassKeyState(keys.right)) != 0) {
            pressed |= keys.modifier;
        }
    }
    return pressed;
}

}  // namespace

void FireSetoutKeys() {
    g_taken.reset();
    const auto& chords = g_settings.SetoutKeys;
    std::uint8_t wanted = 0;
    for (const SetoutKey& entry : chords) {
        wanted |= entry.chord.modifiers;
    }
    const std::uint8_t modifiers = PressedModifiers(wanted);
    for (const SetoutKey& entry : chords) {
        const KeyChord& chord = entry.chord;
        // Every chord key is asked in every pass, its modifiers down or not: a "pressed since the
        // last query" bit left unasked would wait there and fire the chord whenever the modifiers
        // come, long after the key was let go.
        const bool keyPressed = PassKeyState(chord.key) != 0;
        // Chords are ordered by key, the most modifiers first: the first one complete wins its key.
        if (!keyPressed || g_taken[static_cast<std::size_t>(chord.key)] ||
            (chord.modifiers & ~modifiers) != 0) {
            continue;
        }
        g_taken[static_cast<std::size_t>(chord.key)] = true;
        if (!KeyPressActs(chord.key)) {
            continue;
        }
        LogInfo("[Pantrix] [Keys] ", chord.text, ": change setout to ", entry.setout);
        ChangeSetout(entry.setout);
    }
    FireMarkCampKey();
}

void FireMarkCampKey() {
    // Its key is no SetoutKeys chord's key nor a plain hotkey (the settings leave such a chord
    // out), so it never competes with them for a press.
    const KeyChord& chord = g_settings.KeyMarkCamp;
    if (chord.key == 0) {
        return;  // not set: no key is asked for it
    }
    const std::uint8_t modifiers = PressedModifiers(chord.modifiers);
    if (PassKeyState(chord.key) == 0 || (chord.modifiers & ~modifiers) != 0) {
        return;
    }
    g_taken[static_cast<std::size_t>(chord.key)] = true;
    if (KeyPressActs(chord.key)) {
        LogInfo("[Pantrix] [Keys] ", chord.text, ": camp here");
        MarkCampHere();
    }
}

void ChangeSetout(std::int32_t setout) {
    g_currentSetout = setout;
    SaveLastSetout();
    RefillInPlay();
}

bool KeyTakenByChord(std::int32_t virtualKey) {
    return IsKeyCode(virtualKey) && g_taken[static_cast<std::size_t>(virtualKey)];
}

}  // namespace pantrix
