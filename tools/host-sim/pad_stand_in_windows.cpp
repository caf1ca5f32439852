// A stand-in for the system's gamepad library, built as xinput1_4.dll for the simulated game's
// folder: four pads whose state the control channel sets ("pad"), each change of a button queued
// as the library queues it for XInputGetKeystroke, and a count of the state reads.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace {

struct Pad {
    std::atomic<bool> connected{false};
    std::atomic<std::uint32_t> packed{0};  // buttons | left trigger << 16 | right trigger << 24
};

Pad g_pads[4];
std::atomic<std::uint32_t> g_reads{0};
std::atomic<std::uint32_t> g_packet{0};

// The library's queued keystroke record.
struct Keystroke {
    WORD virtualKey;
    WCHAR unicode;
    WORD flags;
    BYTE userIndex;
    BYTE hidCode;
};
constexpr WORD kKeyDown = 0x0001;
constexpr WORD kKeyUp = 0x0002;
constexpr DWORD kEmpty = 4306;  // ERROR_EMPTY

// The library's code of each button bit, lowest bit first (0: no such button).
constexpr WORD kButtonCodes[16] = {0x5810, 0x5811, 0x5812, 0x5813, 0x5814, 0x5815, 0x5816, 0x5817,
                                   0x5805, 0x5804, 0,      0,      0x5800, 0x5801, 0x5802, 0x5803};

std::mutex g_queueLock;
std::deque<Keystroke> g_queues[4];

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

// Each button press and release in order, for the pad's user; triggers and sticks are left out.
DWORD WINAPI XInputGetKeystroke(DWORD index, DWORD, Keystroke* keystroke) {
    if (index >= 4 || keystroke == nullptr) {
        return ERROR_BAD_ARGUMENTS;
    }
    if (!g_pads[index].connected) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    const std::lock_guard<std::mutex> hold(g_queueLock);
    if (g_queues[index].empty()) {
        return kEmpty;
    }
    *keystroke = g_queues[index].front();
    g_queues[index].pop_front();
    return ERROR_SUCCESS;
}

// The control channel's side: connects pad `index` with this state, or disconnects it.
void StandInSetPad(DWORD index, BOOL connected, WORD buttons, BYTE leftTrigger, BYTE rightTrigger) {
    if (index >= 4) {
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(g_queueLock);
        if (connected == FALSE) {
            g_queues[index].clear();
        } else if (g_pads[index].connected) {
            const WORD before = static_cast<WORD>(g_pads[index].packed & 0xFFFF);
            for (unsigned bit = 0; bit < 16; ++bit) {
                const WORD mask = static_cast<WORD>(1u << bit);
                if (((before ^ buttons) & mask) != 0 && kButtonCodes[bit] != 0) {
                    g_queues[index].push_back(Keystroke{kButtonCodes[bit], 0,
                                                        (buttons & mask) != 0 ? kKeyDown : kKeyUp,
                                                        static_cast<BYTE>(index), 0});
                }
            }
        }
    }
    g_pads[index].packed =
        buttons | (std::uint32_t{leftTrigger} << 16) | (std::uint32_t{rightTrigger} << 24);
    g_pads[index].connected = connected != FALSE;
}

// How many times XInputGetState was called.
DWORD StandInPadReads() {
    return g_reads;
}
}
