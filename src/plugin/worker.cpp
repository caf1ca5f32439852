#include "plugin/worker.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <type_traits>

#include "config/reconnect_setting.h"
#include "config/settings.h"
#include "host/play/slot_follow.h"
#include "host/save/detect.h"
#include "host/save/host_addresses.h"
#include "host/save/slot_watch.h"
#include "link/console_link.h"
#include "link/link_wait.h"
#include "link/reconnect.h"
#include "log/log.h"
#include "platform/os.h"
#include "plugin/auto_refill.h"
#include "plugin/console_commands.h"
#include "plugin/key_focus.h"
#include "plugin/pad_chords.h"
#include "plugin/setout_keys.h"
#include "plugin/worker_state.h"

namespace pantrix {
namespace {

using namespace std::chrono_literals;

// No exception may leave the worker: it would end the host process. A step that throws is logged
// once, named, and counts as having answered false.
template <class Step>
bool Guarded(const char* name, Step step) {
    try {
        if constexpr (std::is_void_v<decltype(step())>) {
            step();
            return true;
        } else {
            return step();
        }
    } catch (const std::exception& error) {
        LogInfo("[Pantrix] ", name, " failed: ", std::string(error.what()));
    } catch (...) {
        LogInfo("[Pantrix] ", name, " failed with an unknown error");
    }
    return false;
}

void KeepLink() {
    if (g_settings.ConsoleReconnect) {
        Guarded("Console reconnection", KeepConsoleLink);
    }
}

void ServeCommand() {
    Guarded("Console command", PollConsoleCommands);
}

// A start-up wait. With ConsoleReconnect on, a link that is down is tried again meanwhile, so a
// console program started during the long wait is connected within a few seconds.
void StartUpWait(std::chrono::milliseconds duration) {
    if (!g_settings.ConsoleReconnect) {
        os::Wait(duration);
        return;
    }
    const auto deadline = os::Now() + duration;
    for (auto now = os::Now(); now < deadline; now = os::Now()) {
        KeepLink();
        os::SleepFor(std::min<os::Clock::duration>(deadline - now, 100ms));
    }
}

}  // namespace

bool WorkerStartUp() {
    g_hostAddresses.ModuleBase = os::HostModuleBase();
    if (g_hostAddresses.ModuleBase == 0) {
        LogInfo("[Pantrix] Tharnhold.exe not found, Pantrix stays idle");
        return false;
    }
    // Needed before LoadConfiguration, which reads it (and reports its problems) again later.
    g_settings.ConsoleReconnect =
        Guarded("Reading ConsoleReconnect", [] { return ReadConsoleReconnect(); });
    os::Wait(5000ms);
    g_consoleLink.connected = Guarded("Console connection", ConnectConsole);
    g_consoleLink.lastTry = os::Now();
    StartUpWait(40000ms);
    while (!Guarded("Save slot detection", DetectSaveSlot)) {
        StartUpWait(1000ms);
    }
    LogInfo("[Pantrix] Ready...");
    Guarded("Loading the configuration", LoadConfiguration);
    return true;
}

void WorkerPass() {
    KeepLink();
    Guarded("Watching the save slots", FollowSaveInPlay);
    Guarded("Taking back the last refill", ContinueTakeBackInPlay);
    ServeCommand();
    BeginKeyPass();
    // Without chords it asks for no key; it always starts the pass's chords afresh.
    Guarded("Setout keys", FireSetoutKeys);
    // A key that a chord took this pass fires only as that chord; the window in front is asked
    // only about a key that reads pressed, and for each such press.
    const auto plainKey = [](std::int32_t key) {
        return !KeyTakenByChord(key) && KeyPressActs(key);
    };
    Guarded("Default key", [&] {
        if (plainKey(g_settings.KeyPantrixDefault)) {
            ChangeSetout(g_settings.DefaultSetout);
        }
    });
    Guarded("Refill key", [&] {
        if (plainKey(g_settings.KeyPantrix)) {
            RefillInPlay();
        }
    });
    // No key, no key query: an idle pass stays at its few system calls.
    if (g_settings.KeyPantrixUndo != 0) {
        Guarded("Undo key", [&] {
            if (plainKey(g_settings.KeyPantrixUndo)) {
                UndoInPlay();
            }
        });
    }
    // No pad setting, no gamepad library.
    if (UsesPad(g_settings)) {
        Guarded("Gamepad", PollPad);
    }
    if (g_settings.AutoRefill) {
        Guarded("Automatic refill", RefillOnArrival);
    }
    // A command that arrives during the wait is carried out at once, not in the next pass.
    WaitForConsole(100ms, ServeCommand);
}

void WorkerMain() {
    if (!WorkerStartUp()) {
        return;
    }
    for (;;) {
        WorkerPass();
    }
}

}  // namespace pantrix
