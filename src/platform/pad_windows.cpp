#if defined(_WIN32)

#include <windows.h>
#include <xinput.h>

#include "platform/os.h"

namespace pantrix::os {
namespace {

using GetState = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

GetState g_getState = nullptr;
bool g_tried = false;

constexpr const wchar_t* kNames[] = {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"};

bool Use(HMODULE library) {
    g_getState = reinterpret_cast<GetState>(
        reinterpret_cast<void*>(GetProcAddress(library, "XInputGetState")));
    return g_getState != nullptr;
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

}  // namespace pantrix::os

#endif
