#include "plugin/load.h"

#include <atomic>
#include <exception>
#include <string>
#include <thread>

#include "log/log.h"
#include "platform/loader_link.h"
#include "platform/os.h"
#include "plugin/worker.h"

namespace pantrix {
namespace {

// Never destroyed: the worker runs until the process ends and is never joined, and destroying a
// joinable std::thread at exit would call std::terminate.
std::thread& WorkerThread() {
    static std::thread* const worker = new std::thread;
    return *worker;
}

// Load may run more than once (the loader can call the export as well as the entry thread):
// exactly one run gets to start the worker.
std::atomic_flag g_workerClaimed = ATOMIC_FLAG_INIT;

}  // namespace
}  // namespace pantrix

bool Load() {
    using namespace pantrix;
    // A loader that offers no version text offers no version this plug-in knows.
    const char* const offered = LoaderGameVersion();
    const std::string version(offered != nullptr ? offered : "");
    if (offered == nullptr || !VersionMatches(version)) {
        Log(loader::Error, "Pantrix: Wrong version");
        return false;
    }
    if (g_workerClaimed.test_and_set()) {
        return false;
    }
    os::SetConsoleOutputUtf8();
    Log(loader::Info, "Pantrix loading...");
    // A loader may unload a plug-in whose Load returned false; the worker runs on in this code.
    if (!os::PinModule()) {
        LogInfo("[Pantrix] Could not keep pantrix.dll loaded, Pantrix stays idle");
        return false;
    }
    try {
        WorkerThread() = std::thread(WorkerMain);
    } catch (const std::exception& error) {
        Log(loader::Info,
            "[Pantrix] Could not start the worker thread: ", std::string(error.what()));
    }
    return false;
}
