// The stand-in mod loader: the four names a plug-in imports, a log file, and plug-in loading.
#if defined(_WIN32)

#define PANTRIX_LOADER_EXPORTS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "loader/loader.h"
#include "log_format.h"

namespace {

std::string& VersionText() {
    static std::string text = standin::GameVersionFrom(std::getenv("THARNHOLD_VERSION"));
    return text;
}

std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

void WriteLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(LogMutex());
    if (std::FILE* file = std::fopen("loader.log", "ab")) {
        std::fprintf(file, "%s\r\n", line.c_str());
        std::fclose(file);
    }
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

namespace loader {

const char* const GameVersion = VersionText().c_str();
LogLevel MinLogLevel =
    static_cast<LogLevel>(standin::MinLogLevelFrom(std::getenv("LOADER_MIN_LOG_LEVEL")));

LOG::LOG(LogLevel lineLevel) : level(lineLevel) {}

// A line with nothing inserted (below the threshold) is not written.
LOG::~LOG() {
    const std::string text = s.str();
    if (!text.empty()) {
        WriteLine(standin::FormatLogLine(std::chrono::system_clock::now(), level, text));
    }
}

}  // namespace loader

// Called by the host once loader.dll is in: loads every *.dll of nativePC/plugins/. Not done from
// DllMain, where loading further libraries can deadlock on the loader lock.
extern "C" __declspec(dllexport) void LoaderStart() {
    {
        loader::LOG line(loader::Info);
        line.s << "[loader] game version \"" << loader::GameVersion << "\", log level "
               << static_cast<int>(loader::MinLogLevel);
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(L"nativePC\\plugins\\*.dll", &found);
    if (search == INVALID_HANDLE_VALUE) {
        loader::LOG line(loader::Info);
        line.s << "[loader] no plug-ins in nativePC/plugins";
        return;
    }
    do {
        std::wstring path = L"nativePC\\plugins\\";
        path += found.cFileName;
        const HMODULE module = LoadLibraryW(path.c_str());
        loader::LOG line(module != nullptr ? loader::Info : loader::Error);
        std::string narrow(path.begin(), path.end());
        line.s << "[loader] " << (module != nullptr ? "loaded " : "could not load ") << narrow;
        if (module == nullptr) {
            line.s << " (error " << GetLastError() << ")";
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

#endif
