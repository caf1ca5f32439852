// A virtual OS for native tests: a clock that moves only when the code sleeps, scripted key states
// and a chosen module base. Not thread-safe: one worker under test at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/os.h"

namespace virtual_os {

// Module base 0x140000000, time 0, no keys down, no events, sleeps take their full time.
void Reset();

void SetModuleBase(std::uint64_t base);
// How often the module base was asked for: a worker asks once, first thing. Safe to read from
// another thread than the worker's.
int ModuleBaseQueries();

// Time since Reset on the virtual clock.
std::chrono::milliseconds Elapsed();

// A key held down: every query answers `state` until changed.
void SetKeyState(std::int32_t virtualKey, std::uint16_t state);
// States answered by the next queries of that key, one each, before the held state again.
void QueueKeyStates(std::int32_t virtualKey, std::vector<std::uint16_t> states);

// The gamepad library: whether LoadPadLibrary finds one (it does after Reset), and what each pad
// answers; a pad never set, or set to nothing, is not connected.
void SetPadLibrary(bool found);
void SetPad(std::uint32_t index, std::optional<pantrix::os::PadReading> reading);

// Whether another program's window is in front (not after Reset).
void SetAnotherProgramInFront(bool inFront);

// Moves the virtual clock on without an event (for other doubles that wait, e.g. a socket's).
void Advance(std::chrono::milliseconds step);

// When set, each SleepFor advances the clock by only half the asked time (at least 1 ms), the
// way a real sleep can wake early.
void SetEarlyWake(bool early);

// Called on every sleep with the time it advanced, e.g. to move host counters during a wait.
void OnSleep(std::function<void(std::chrono::milliseconds)> hook);

// What happened, in order: "sleep <ms>" for SleepFor, "pause <ms>" for PlatformSleep,
// "key <vk>" for each key query, "pad library", "pad <index>" for each pad read, "cue done" and
// "cue refused", "console utf8", "pin module". Looks at the window in front are only counted.
const std::vector<std::string>& Events();
// How many calls each kind of OS service took since Reset, counted whether or not events are
// kept. `net` counts the socket calls of virtual_socket.
struct CallCounts {
    int clock = 0;
    int sleep = 0;
    int pause = 0;
    int key = 0;
    int net = 0;
    int pad = 0;         // pad reads
    int padLibrary = 0;  // loads of the pad library
    int foreground = 0;  // looks at the window in front
    int cue = 0;         // sounds played
};
CallCounts& Calls();
// With false, calls are only counted, so that a test can count heap allocations of the code under
// test without the event list's own.
void KeepEvents(bool keep);

// Adds an event of the test's own (e.g. a fake step's name) to the same list.
void Record(std::string event);
void ClearEvents();

}  // namespace virtual_os
