/*
 * Defines globals and step functions of the pantrix namespace, with scripted answers in place of
 * real work. Most steps write a line to the virtual OS's event list, so a test can compare which
 * ran and in what order. One shared Script steers them, and some of its fields are used up as
 * steps run.
 */
#include "fake_steps.h"

#include <chrono>
#include <string>

#include "config/last_setout.h"
#include "config/reconnect_setting.h"
#include "config/settings.h"
#include "host/mark/camp_marking.h"
#include "host/play/slot_follow.h"
#include "host/save/detect.h"
#include "host/save/host_addresses.h"
#include "link/console_link.h"
#include "link/link_wait.h"
#include "link/reconnect.h"
#include "plugin/auto_refill.h"
#include "plugin/console_commands.h"
#include "virtual_os.h"

namespace fake_steps {

Script& Current() {
    static Script script;
    return script;
}

// Only the script goes back to its defaults; g_settings, g_currentSetout and g_consoleLink keep
// their values.
void Reset() {
    Current() = Script();
}

}  // namespace fake_steps

namespace pantrix {

HostAddresses g_hostAddresses;
Settings g_settings;
std::int32_t g_currentSetout = 0;
ConsoleLink g_consoleLink;

bool ConnectConsole() {
    virtual_os::Record("connect");
    return fake_steps::Current().connectResult;
}

bool DetectSaveSlot() {
    virtual_os::Record("detect");
    // Waits before the outcome is chosen, so a detection that throws or answers false also takes
    // two seconds.
    os::Wait(std::chrono::milliseconds(2000));
    auto& script = fake_steps::Current();
    if (script.detectThrows) {
        // Cleared before the throw, so the next call goes on to detectResults, which the throw
        // leaves untouched.
        script.detectThrows = false;
        throw std::runtime_error("bad link");
    }
    if (script.detectResults.empty()) {
        return true;
    }
    // With {false, true} queued, three calls answer false, true, then true from the empty check
    // above.
    const bool result = script.detectResults.front();
    script.detectResults.pop_front();
    return result;
}

void LoadConfiguration() {
    virtual_os::Record("load configuration");
    if (fake_steps::Current().onLoadConfiguration) {
        fake_steps::Current().onLoadConfiguration();
    }
}

void PollConsoleCommands() {
    virtual_os::Record("poll");
    if (fake_steps::Current().onPoll) {
        fake_steps::Current().onPoll();
    }
}

bool ReadConsoleReconnect() {
    return fake_steps::Current().consoleReconnect;
}

void KeepConsoleLink() {
    virtual_os::Record("keep link");
}

void WaitForConsole(std::chrono::milliseconds duration, void (*serve)()) {
    if (fake_steps::Current().commandInWait) {
        // Cleared before serve runs, so a wait reached from inside serve does not serve again.
        fake_steps::Current().commandInWait = false;
        virtual_os::Record("wait serves");
        serve();
    }
    os::Wait(duration);
}

void SaveLastSetout() {
    // The number is read at the call, so g_currentSetout must change before the save.
    virtual_os::Record("save " + std::to_string(g_currentSetout));
}

void RefillInPlay(RefillCause) {
    virtual_os::Record("refill " + std::to_string(g_currentSetout));
}

// Its rule and cost are tested over a simulated game (auto_refill_test.cpp).
void RefillOnArrival() {
    virtual_os::Record("arrival look");
}

void UndoInPlay() {
    virtual_os::Record("undo");
}

void MarkCampHere() {
    virtual_os::Record("camp here");
}

// Its cost is counted in the pass tests, its effect in the save-switch tests.
void FollowSaveInPlay() {}

void ContinueTakeBackInPlay() {
    if (fake_steps::Current().takeBackPending) {
        virtual_os::Record("continue take-back");
    }
}

void Report(std::string) noexcept {}

}  // namespace pantrix
