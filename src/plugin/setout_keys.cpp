#include "plugin/setout_keys.h"

#include <array>
#include <bitset>

#include "config/last_setout.h"
#include "config/settings.h"
#include "host/refill.h"
#include "log/log.h"
#include "platform/os.h"

namespace pantrix {
namespace {

// Fixed arrays over the virtual-key codes: a pass allocates nothing.
constexpr std::size_t kKeys = 256;
std::array<std::uint16_t, kKeys> g_states{};
std::bitset<kKeys> g_asked;
std::bitset<kKeys> g_taken;

bool IsCached(std::int32_t virtualKey) {
    return virtualKey >= 0 && virtualKey < static_cast<std::int32_t>(kKeys);
}

// A modifier counts while it is held, not for a press that is over.
std::uint8_t HeldModifiers() {
    std::uint8_t held = 0;
    for (const auto& [bit, key] :
         {std::pair{kCtrl, kCtrlKey}, {kShift, kShiftKey}, {kAlt, kAltKey}}) {
        if ((PassKeyState(key) & 0x8000) != 0) {
            held |= bit;
        }
    }
    return held;
}

}  // namespace

void BeginKeyPass() {
    g_asked.reset();
    g_taken.reset();
}

std::uint16_t PassKeyState(std::int32_t virtualKey) {
    if (!IsCached(virtualKey)) {
        return os::KeyState(virtualKey);
    }
    const auto index = static_cast<std::size_t>(virtualKey);
    if (!g_asked[index]) {
        g_states[index] = os::KeyState(virtualKey);
        g_asked[index] = true;
    }
    return g_states[index];
}

void FireSetoutKeys() {
    const auto& chords = g_settings.SetoutKeys;
    bool modifiersRead = false;
    std::uint8_t modifiers = 0;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const KeyChord& chord = chords[i].chord;
        // Chords are ordered by key, the most modifiers first: the first one down wins its key.
        if (g_taken[static_cast<std::size_t>(chord.key)] || PassKeyState(chord.key) == 0) {
            continue;
        }
        if (chord.modifiers != 0 && !modifiersRead) {
            modifiers = HeldModifiers();
            modifiersRead = true;
        }
        if ((chord.modifiers & ~modifiers) != 0) {
            continue;
        }
        g_taken[static_cast<std::size_t>(chord.key)] = true;
        const std::int32_t setout = chords[i].setout;
        LogInfo("[Pantrix] [Keys] ", chord.text, ": change setout to ", setout);
        g_currentSetout = setout;
        SaveLastSetout();
        Refill();
    }
}

bool KeyTakenByChord(std::int32_t virtualKey) {
    return IsCached(virtualKey) && g_taken[static_cast<std::size_t>(virtualKey)];
}

}  // namespace pantrix
