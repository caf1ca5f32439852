#if defined(_WIN32)

#include <windows.h>
#include <xinput.h>

#include "platform/os.h"

namespace pantrix::os {
namespace {

using GetState = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

GetState g_getState = nullptr;
bool g_tried = false;

}  // namespace

// Loaded by name, so a copy in the game's folder comes before the system's, as for the game's
// own DLLs. The library is never freed: the worker reads it until the process ends.
bool LoadPadLibrary() {
    if (g_tried) {
        return g_getState != nullptr;
    }
    g_tried = true;
    for (const wchar_t* name : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"}) {
        if (HMODULE library = LoadLibraryW(name)) {
            g_getState = reinterpret_cast<GetState>(
                reinterpret_cast<void*>(GetProcAddress(library, "XInputGetState")));
            if (g_getState != nullptr) {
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
