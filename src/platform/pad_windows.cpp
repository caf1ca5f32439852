#if defined(_WIN32)

#include <windows.h>
#include <xinput.h>

#include "platform/os.h"

namespace pantrix::os {
namespace {

using GetState = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);
using GetKeystroke = DWORD(WINAPI*)(DWORD, DWORD, XINPUT_KEYSTROKE*);

GetState g_getState = nullptr;
GetKeystroke g_getKeystroke = nullptr;  // not in the oldest version of the library
bool g_tried = false;

constexpr const wchar_t* kNames[] = {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"};

bool Use(HMODULE library) {
    g_getState = reinterpret_cast<GetState>(
        reinterpret_cast<void*>(GetProcAddress(library, "XInputGetState")));
    g_getKeystroke = reinterpret_cast<GetKeystroke>(
        reinterpret_cast<void*>(GetProcAddress(library, "XInputGetKeystroke")));
    if (g_getState == nullptr) {
        g_getKeystroke = nullptr;
    }
    return g_getState != nullptr;
}

// The library's button code of a queued event as a PadReading button bit.
WORD ButtonOf(WORD virtualKey) {
    switch (virtualKey) {
        case VK_PAD_A:
            return XINPUT_GAMEPAD_A;
        case VK_PAD_B:
            return XINPUT_GAMEPAD_B;
        case VK_PAD_X:
            return XINPUT_GAMEPAD_X;
        case VK_PAD_Y:
            return XINPUT_GAMEPAD_Y;
        case VK_PAD_RSHOULDER:
            return XINPUT_GAMEPAD_RIGHT_SHOULDER;
        case VK_PAD_LSHOULDER:
            return XINPUT_GAMEPAD_LEFT_SHOULDER;
        case VK_PAD_DPAD_UP:
            return XINPUT_GAMEPAD_DPAD_UP;
        case VK_PAD_DPAD_DOWN:
            return XINPUT_GAMEPAD_DPAD_DOWN;
        case VK_PAD_DPAD_LEFT:
            return XINPUT_GAMEPAD_DPAD_LEFT;
        case VK_PAD_DPAD_RIGHT:
            return XINPUT_GAMEPAD_DPAD_RIGHT;
        case VK_PAD_START:
            return XINPUT_GAMEPAD_START;
        case VK_PAD_BACK:
            return XINPUT_GAMEPAD_BACK;
        case VK_PAD_LTHUMB_PRESS:
            return XINPUT_GAMEPAD_LEFT_THUMB;
        case VK_PAD_RTHUMB_PRESS:
            return XINPUT_GAMEPAD_RIGHT_THUMB;
        default:
            return 0;  // triggers and stick directions
    }
}

}  // namespace

// The game's own copy when it has loaded one, pinned so that it stays; otherwise only the system
// folder's. Never by name alone: that would search the current directory and PATH, where any file
// of that name would be run inside the game. The library is never freed: the worker reads it
// until the process ends.
bool LoadPadLibrary() {
    if (g_tried) {
        return g_getState != nullptr;
    }
    g_tried = true;
    for (const wchar_t* name : kNames) {
        HMODULE loaded = nullptr;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &loaded) && Use(loaded)) {
            return true;
        }
    }
    for (const wchar_t* name : kNames) {
        if (HMODULE library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
            if (Use(library)) {
                return true;
            }
            FreeLibrary(library);
        }
    }
    return false;
}

bool ReadPad(std::uint32_t index, PadReading& reading) {
    XINPUT_STATE state{};
    if (g_getState == nullptr || g_getState(index, &state) != ERROR_SUCCESS) {
        return false;
    }
    reading.buttons = state.Gamepad.wButtons;
    reading.leftTrigger = state.Gamepad.bLeftTrigger;
    reading.rightTrigger = state.Gamepad.bRightTrigger;
    return true;
}

bool ReadPadEvent(std::uint32_t index, PadEvent& event) {
    if (g_getKeystroke == nullptr) {
        return false;
    }
    for (;;) {
        XINPUT_KEYSTROKE stroke{};
        if (g_getKeystroke(index, 0, &stroke) != ERROR_SUCCESS) {
            return false;  // ERROR_EMPTY, or the pad is gone
        }
        const WORD button = ButtonOf(stroke.VirtualKey);
        // A repeat is no new press.
        if (button != 0 && (stroke.Flags & XINPUT_KEYSTROKE_REPEAT) == 0 &&
            (stroke.Flags & (XINPUT_KEYSTROKE_KEYDOWN | XINPUT_KEYSTROKE_KEYUP)) != 0) {
            event.button = button;
            event.down = (stroke.Flags & XINPUT_KEYSTROKE_KEYDOWN) != 0;
            return true;
        }
    }
}

}  // namespace pantrix::os

#endif
