#include "plugin/worker.h"

#include <chrono>
#include <exception>
#include <string>
#include <type_traits>

#include "config/last_setout.h"
#include "config/settings.h"
#include "console/commands.h"
#include "console/link.h"
#include "host/detect.h"
#include "host/host_addresses.h"
#include "host/refill.h"
#include "host/take_back.h"
#include "host/undo.h"
#include "loader/log.h"
#include "platform/os.h"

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

}  // namespace

bool WorkerStartUp() {
    g_hostAddresses.ModuleBase = os::HostModuleBase();
    if (g_hostAddresses.ModuleBase == 0) {
        LogInfo("[Pantrix] Tharnhold.exe not found, Pantrix stays idle");
        return false;
    }
    os::Wait(5000ms);
    g_consoleLink.connected = Guarded("Console connection", ConnectConsole);
    os::Wait(40000ms);
    while (!Guarded("Save slot detection", DetectSaveSlot)) {
        os::Wait(1000ms);
    }
    LogInfo("[Pantrix] Ready...");
    Guarded("Loading the configuration", LoadConfiguration);
    return true;
}

void WorkerPass() {
    Guarded("Taking back the last refill", ContinueTakeBack);
    Guarded("Console command", PollConsoleCommands);
    Guarded("Default key", [] {
        if (os::KeyState(g_settings.KeyPantrixDefault) != 0) {
            g_currentSetout = g_settings.DefaultSetout;
            SaveLastSetout();
            Refill();
        }
    });
    Guarded("Refill key", [] {
        if (os::KeyState(g_settings.KeyPantrix) != 0) {
            Refill();
        }
    });
    // No key, no key query: an idle pass stays at its few system calls.
    if (g_settings.KeyPantrixUndo != 0) {
        Guarded("Undo key", [] {
            if (os::KeyState(g_settings.KeyPantrixUndo) != 0) {
                Undo();
            }
        });
    }
    os::Wait(100ms);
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
