// The few OS services the plug-in uses. One Windows definition (os_windows.cpp) for the plug-in;
// the native tests link a virtual clock and scripted keys instead.
#pragma once

#include <chrono>
#include <cstdint>

namespace pantrix::os {

using Clock = std::chrono::steady_clock;

// Load address of "Tharnhold.exe" in this process, 0 when there is no such module.
std::uint64_t HostModuleBase();

// Steady clock reading.
Clock::time_point Now();

// One relative sleep; it may end early (see Wait).
void SleepFor(Clock::duration duration);

// The platform's own millisecond sleep (the refill's pause).
void PlatformSleep(std::uint32_t milliseconds);

// The 16-bit asynchronous key state of a virtual-key code.
std::uint16_t KeyState(std::int32_t virtualKey);

// Whether the window in front belongs to another program: false while it is one of this
// process's windows, the desktop's or the shell's, or when no window is in front at all.
bool AnotherProgramInFront();

// The two short cues of a refill or undo: it landed, or it was refused or stopped.
enum class Cue { Done, Refused };

// Plays one of the system's own short sounds and returns at once; the system plays it meanwhile.
void PlayCue(Cue cue);

// The state of one gamepad: its buttons as the system's gamepad library reports them, and its
// triggers from 0 (let go) to 255.
struct PadReading {
    std::uint16_t buttons = 0;
    std::uint8_t leftTrigger = 0;
    std::uint8_t rightTrigger = 0;
};

// Takes the gamepad library the game has loaded, else loads the system folder's, the newest
// version first (never one from the current directory or PATH); false when none is found. Only
// the first call loads; later ones give its answer.
bool LoadPadLibrary();

// Reads pad `index` (0 to 3); false when that pad is not connected or no library is loaded.
bool ReadPad(std::uint32_t index, PadReading& reading);

// Switches the process's console output to UTF-8; the result does not matter.
void SetConsoleOutputUtf8();

// Keeps pantrix.dll mapped until the process ends, whatever the loader does; false when it could
// not.
bool PinModule();

// A relative wait on the steady clock that sleeps on when it wakes early.
inline void Wait(std::chrono::milliseconds duration) {
    const auto deadline = Now() + duration;
    for (auto now = Now(); now < deadline; now = Now()) {
        SleepFor(deadline - now);
    }
}

}  // namespace pantrix::os
