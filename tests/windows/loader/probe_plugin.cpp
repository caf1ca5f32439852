// A plug-in for the loader tests, built with mingw like the real one. With PROBE_LOAD_RESULT its
// Load (exported under the MSVC name by probe_plugin.def) returns that; without, it has no Load.
// Freed by FreeLibrary (not at process exit), it appends "<its file name> freed" to probe.log.
#include <windows.h>

#include <cstring>

#if defined(PROBE_LOAD_RESULT)
extern "C" bool ProbeLoad() {
    return PROBE_LOAD_RESULT;
}
#endif

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason != DLL_PROCESS_DETACH || reserved != nullptr) {
        return TRUE;
    }
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(instance, path, MAX_PATH);
    const char* name = path;
    for (DWORD i = 0; i < length; ++i) {
        if (path[i] == '\\' || path[i] == '/') {
            name = path + i + 1;
        }
    }
    HANDLE file = CreateFileA("probe.log", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, name, static_cast<DWORD>(std::strlen(name)), &written, nullptr);
        WriteFile(file, " freed\r\n", 8, &written, nullptr);
        CloseHandle(file);
    }
    return TRUE;
}
