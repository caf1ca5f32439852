#if defined(_WIN32)

#include <windows.h>

#include <thread>

#include "platform/os.h"

namespace pantrix::os {

std::uint64_t HostModuleBase() {
    return reinterpret_cast<std::uint64_t>(GetModuleHandleW(L"Tharnhold.exe"));
}

Clock::time_point Now() {
    return Clock::now();
}

void SleepFor(Clock::duration duration) {
    std::this_thread::sleep_for(duration);
}

void PlatformSleep(std::uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

std::uint16_t KeyState(std::int32_t virtualKey) {
    // The cast keeps the bits of the signed result: a key held down sets the top bit, 0x8000.
    return static_cast<std::uint16_t>(GetAsyncKeyState(virtualKey));
}

bool AnotherProgramInFront() {
    HWND window = GetForegroundWindow();
    // Under Wine the desktop window is in front whenever no program's window is.
    if (window == nullptr || window == GetDesktopWindow() || window == GetShellWindow()) {
        return false;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process != 0 && process != GetCurrentProcessId();
}

void PlayCue(Cue cue) {
    // Queued by the system: the call returns before the sound has played.
    MessageBeep(cue == Cue::Done ? MB_ICONASTERISK : MB_ICONEXCLAMATION);
}

void SetConsoleOutputUtf8() {
    SetConsoleOutputCP(65001);
}

bool PinModule() {
    HMODULE self = nullptr;
    // The function's own address identifies the library, so its file name is not needed.
    return GetModuleHandleExW(
               GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
               reinterpret_cast<LPCWSTR>(reinterpret_cast<const void*>(&PinModule)), &self) != 0;
}

}  // namespace pantrix::os

#endif
