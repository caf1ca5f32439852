/*
 * Thin wrappers over Win32 and the standard library that give the rest of the plug-in its module
 * base, time, sleep, key state and console encoding.
 */
#if defined(_WIN32)

#include <windows.h>

#include <thread>

#include "plugin/os.h"

namespace pantrix::os {

std::uint64_t HostModuleBase() {
    // Zero when no such module is loaded, which WorkerStartUp takes as the reason to stay idle.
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
    return static_cast<std::uint16_t>(GetAsyncKeyState(virtualKey));
}

void SetConsoleOutputUtf8() {
    SetConsoleOutputCP(65001);
}

}  // namespace pantrix::os

#endif
