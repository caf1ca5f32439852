#if defined(_WIN32)

#include <windows.h>

#include "plugin/load.h"

namespace {

// Load has no thread-routine signature of its own; this adapter ignores the exit code. It drops
// the reference DllMain took for it in the same call that ends the thread, so the library cannot
// be unloaded while this thread still runs its code.
DWORD WINAPI RunLoad(LPVOID module) {
    Load();
    if (module != nullptr) {
        FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
    }
    return 0;
}

}  // namespace

// Runs under the loader lock: start Load on its own thread and never wait for it. A loader may call
// Load itself and unload the library as soon as that returns false, while this thread is still in
// Load: the thread holds a reference of its own (the module handle it is given). Should the thread
// not start, that reference keeps the library loaded, which is harmless. Without a reference of
// its own the thread is given none: freeing one it never took would drop the loader's.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        HMODULE held = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                reinterpret_cast<LPCWSTR>(reinterpret_cast<const void*>(&RunLoad)),
                                &held)) {
            held = nullptr;
        }
        HANDLE thread = CreateThread(nullptr, 0, RunLoad, held, 0, nullptr);
        if (thread != nullptr) {
            CloseHandle(thread);
        }
    }
    return TRUE;
}

#endif
