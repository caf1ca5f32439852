/*
 * Answers the plug-in's OS calls from one shared State that tests script through virtual_os. Most
 * calls add to a counter, note an event if events are kept, and then answer from the script. Time
 * moves only in Advance, which both kinds of sleep go through, so a loop that never sleeps sees
 * the clock stand still.
 */
#include "virtual_os.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>

namespace {

// Reset assigns a fresh State, so the initial values here are the reset values; a new field needs
// one as well.
struct State {
    std::uint64_t moduleBase = 0x140000000;
    std::chrono::milliseconds now{0};
    std::map<std::int32_t, std::uint16_t> held;
    std::map<std::int32_t, std::deque<std::uint16_t>> queued;
    bool earlyWake = false;
    std::function<void(std::chrono::milliseconds)> onSleep;
    std::vector<std::string> events;
    virtual_os::CallCounts calls;
    bool keepEvents = true;
    bool padLibrary = true;
    bool padLibraryLoaded = false;
    std::map<std::uint32_t, pantrix::os::PadReading> pads;
    bool anotherProgramInFront = false;
};

// Kept outside State because another thread may read it, and because an atomic member would make
// State impossible to assign in Reset.
std::atomic<int> g_moduleBaseQueries{0};

State& S() {
    static State state;
    return state;
}

}  // namespace

namespace virtual_os {

void Advance(std::chrono::milliseconds step) {
    // The clock moves before the hook runs, so Elapsed inside the hook already includes this step.
    S().now += step;
    if (S().onSleep) {
        S().onSleep(step);
    }
}

void Reset() {
    S() = State();
    g_moduleBaseQueries = 0;
}
void SetModuleBase(std::uint64_t base) {
    S().moduleBase = base;
}
int ModuleBaseQueries() {
    return g_moduleBaseQueries;
}
std::chrono::milliseconds Elapsed() {
    return S().now;
}
void SetKeyState(std::int32_t virtualKey, std::uint16_t state) {
    S().held[virtualKey] = state;
}
void QueueKeyStates(std::int32_t virtualKey, std::vector<std::uint16_t> states) {
    auto& queue = S().queued[virtualKey];
    // Adds behind states still waiting, whereas SetKeyState replaces the held one.
    queue.insert(queue.end(), states.begin(), states.end());
}
void SetPadLibrary(bool found) {
    S().padLibrary = found;
}
void SetPad(std::uint32_t index, std::optional<pantrix::os::PadReading> reading) {
    if (!reading) {
        S().pads.erase(index);
        return;
    }
    S().pads[index] = *reading;
}
void SetAnotherProgramInFront(bool inFront) {
    S().anotherProgramInFront = inFront;
}
void SetEarlyWake(bool early) {
    S().earlyWake = early;
}
void OnSleep(std::function<void(std::chrono::milliseconds)> hook) {
    S().onSleep = std::move(hook);
}
const std::vector<std::string>& Events() {
    // A reference to the live list: later events show up in it, and ClearEvents or Reset empties
    // it. Copy it to compare before and after.
    return S().events;
}
void ClearEvents() {
    S().events.clear();
}
void Record(std::string event) {
    // The text is already built when this test runs, so callers that join strings test keepEvents
    // themselves first and avoid the allocation.
    if (S().keepEvents) {
        S().events.push_back(std::move(event));
    }
}
CallCounts& Calls() {
    return S().calls;
}
void KeepEvents(bool keep) {
    S().keepEvents = keep;
}

}  // namespace virtual_os

namespace pantrix::os {

std::uint64_t HostModuleBase() {
    ++g_moduleBaseQueries;
    return S().moduleBase;
}

Clock::time_point Now() {
    ++S().calls.clock;
    return Clock::time_point(S().now);
}

void SleepFor(Clock::duration duration) {
    // Rounds up, so a wait of 300 microseconds moves the clock by 1 ms; rounding down would leave
    // it still and a waiting loop could spin forever.
    auto asked = std::chrono::ceil<std::chrono::milliseconds>(duration);
    // With early wake, 5 ms asked advances 2 ms, and 1 ms still advances 1 instead of 0. The event
    // shows the time asked, not the step.
    auto step = S().earlyWake ? std::max(asked / 2, std::chrono::milliseconds(1)) : asked;
    ++S().calls.sleep;
    if (S().keepEvents) {
        S().events.push_back("sleep " + std::to_string(asked.count()));
    }
    virtual_os::Advance(step);
}

void PlatformSleep(std::uint32_t milliseconds) {
    ++S().calls.pause;
    if (S().keepEvents) {
        S().events.push_back("pause " + std::to_string(milliseconds));
    }
    virtual_os::Advance(std::chrono::milliseconds(milliseconds));
}

std::uint16_t KeyState(std::int32_t virtualKey) {
    ++S().calls.key;
    if (S().keepEvents) {
        S().events.push_back("key " + std::to_string(virtualKey));
    }
    // Queued states go first: with 1 and 2 queued and 5 held, four queries answer 1, 2, 5, 5. A
    // key with neither answers 0.
    auto& queue = S().queued[virtualKey];
    if (!queue.empty()) {
        const std::uint16_t state = queue.front();
        queue.pop_front();
        return state;
    }
    auto held = S().held.find(virtualKey);
    return held != S().held.end() ? held->second : 0;
}

bool LoadPadLibrary() {
    // Only the first load is counted and recorded, but the answer follows the current
    // SetPadLibrary setting each time.
    if (!S().padLibraryLoaded) {
        ++S().calls.padLibrary;
        virtual_os::Record("pad library");
        S().padLibraryLoaded = true;
    }
    return S().padLibrary;
}

bool ReadPad(std::uint32_t index, PadReading& reading) {
    ++S().calls.pad;
    if (S().keepEvents) {
        S().events.push_back("pad " + std::to_string(index));
    }
    const auto pad = S().pads.find(index);
    // On failure `reading` is left untouched. A missing library hides pads that were set.
    if (!S().padLibrary || pad == S().pads.end()) {
        return false;
    }
    reading = pad->second;
    return true;
}

bool AnotherProgramInFront() {
    ++S().calls.foreground;  // counted only: the pass's event lists stay as they were
    return S().anotherProgramInFront;
}

void PlayCue(Cue cue) {
    ++S().calls.cue;
    virtual_os::Record(cue == Cue::Done ? "cue done" : "cue refused");
}

void SetConsoleOutputUtf8() {
    S().events.push_back("console utf8");
}

bool PinModule() {
    S().events.push_back("pin module");
    return true;
}

}  // namespace pantrix::os
