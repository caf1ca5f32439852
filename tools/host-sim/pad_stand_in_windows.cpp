// A stand-in for the system's gamepad library, built as xinput1_4.dll for the simulated game's
// folder: four pads whose state the control channel sets ("pad"), and a count of the reads.
#include <windows.h>

#include <atomic>
#include <cstdint>

namespace {

struct Pad {
    std::atomic<bool> connected{false};
    std::atomic<std::uint32_t> packed{0};  // buttons | left trigger << 16 | right trigger << 24
};

Pad g_pads[4];
std::atomic<std::uint32_t> g_reads{0};
std::atomic<std::uint32_t> g_packet{0};

// The library's state record: a packet number, then the pad's buttons and triggers (sticks 0).
struct PadState {
    DWORD packet;
    WORD buttons;
    BYTE leftTrigger;
    BYTE rightTrigger;
    SHORT sticks[4];
};

}  // namespace

extern "C" {

DWORD WINAPI XInputGetState(DWORD index, PadState* state) {
    ++g_reads;
    if (index >= 4 || state == nullptr) {
        return ERROR_BAD_ARGUMENTS;
    }
    if (!g_pads[index].connected) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    const std::uint32_t packed = g_pads[index].packed;
    *state = PadState{++g_packet,
                      static_cast<WORD>(packed & 0xFFFF),
                      static_cast<BYTE>(packed >> 16),
                      static_cast<BYTE>(packed >> 24),
                      {0, 0, 0, 0}};
    return ERROR_SUCCESS;
}

// The control channel's side: connects pad `index` with this state, or disconnects it.
void StandInSetPad(DWORD index, BOOL connected, WORD buttons, BYTE leftTrigger, BYTE rightTrigger) {
    if (index < 4) {
        g_pads[index].packed =
            buttons | (std::uint32_t{leftTrigger} << 16) | (std::uint32_t{rightTrigger} << 24);
        g_pads[index].connected = connected != FALSE;
    }
}

// How many times XInputGetState was called.
DWORD StandInPadReads() {
    return g_reads;
}
}
