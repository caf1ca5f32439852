#include "plugin/key_focus.h"

#include <array>
#include <bitset>
#include <cstddef>

#include "config/settings.h"
#include "platform/os.h"

namespace pantrix {
namespace {

// Fixed arrays over the virtual-key codes: a pass allocates nothing.
constexpr std::size_t kKeys = 256;
constexpr std::uint16_t kDown = 0x8000;
std::array<std::uint16_t, kKeys> g_states{};
std::bitset<kKeys> g_asked;
// Pressed while another program was in front and not yet seen let go.
std::bitset<kKeys> g_heldElsewhere;
// This pass's press of the key does nothing: it was held elsewhere when the pass began.
std::bitset<kKeys> g_blocked;

bool IsCached(std::int32_t virtualKey) {
    return virtualKey >= 0 && virtualKey < static_cast<std::int32_t>(kKeys);
}

}  // namespace

void BeginKeyPass() {
    g_asked.reset();
}

std::uint16_t PassKeyState(std::int32_t virtualKey) {
    if (!IsCached(virtualKey)) {
        return os::KeyState(virtualKey);
    }
    const auto index = static_cast<std::size_t>(virtualKey);
    if (!g_asked[index]) {
        const std::uint16_t state = os::KeyState(virtualKey);
        g_states[index] = state;
        g_asked[index] = true;
        // A read that finds the key up ends a press held elsewhere; what the "pressed since" bit
        // of that same read remembers may still be of it, so this pass stays quiet too.
        g_blocked[index] = g_heldElsewhere[index];
        if ((state & kDown) == 0) {
            g_heldElsewhere[index] = false;
        }
    }
    return g_states[index];
}

bool PressIsForGame() {
    return g_settings.KeysAnyWindow || !os::AnotherProgramInFront();
}

bool KeyPressActs(std::int32_t virtualKey) {
    const std::uint16_t state = PassKeyState(virtualKey);
    if (state == 0) {
        return false;
    }
    if (!IsCached(virtualKey)) {
        return PressIsForGame();
    }
    const auto index = static_cast<std::size_t>(virtualKey);
    if (g_blocked[index]) {
        return false;
    }
    if (!PressIsForGame()) {
        g_heldElsewhere[index] = (state & kDown) != 0;
        g_blocked[index] = true;
        return false;
    }
    return true;
}

void ResetKeys() {
    g_asked.reset();
    g_heldElsewhere.reset();
    g_blocked.reset();
}

}  // namespace pantrix
