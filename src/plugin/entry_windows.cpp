#if defined(_WIN32)

#include <windows.h>

#include "plugin/load.h"

namespace {

// Load has no thread-routine signature of its own; this adapter ignores the parameter and the
// exit code.
DWORD WINAPI RunLoad(LPVOID) {
    Load();
    return 0;
}

}  // namespace

// Runs under the loader lock: start Load on its own thread and never wait for it.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        HANDLE thread = CreateThread(nullptr, 0, RunLoad, module, 0, nullptr);
        if (thread != nullptr) {
            CloseHandle(thread);
        }
    }
    return TRUE;
}

#endif
