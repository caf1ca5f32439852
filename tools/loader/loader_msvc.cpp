// The stand-in mod loader as the real one is built: with Microsoft's compiler ABI (clang-cl) and
// library (msvcp140.dll), so a plug-in meets the decorated names and the stream layout it meets in
// the game. Exports the four names a plug-in imports and LoaderStart, which the host calls.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "interface.h"
#include "log_format.h"

// The layouts a plug-in has to recognise (MSVC's library, x64 release); the extra-member build is
// the one it must refuse.
namespace layout {
#if defined(STANDIN_LOG_OSTRINGSTREAM)
constexpr std::size_t kStream = 0, kStreamSize = 232, kLevel = 232, kSize = 240;
#elif defined(STANDIN_LOG_EXTRA_MEMBER)
constexpr std::size_t kStream = 8, kStreamSize = 248, kLevel = 256, kSize = 264;
#else
constexpr std::size_t kStream = 0, kStreamSize = 248, kLevel = 248, kSize = 256;
#endif
}  // namespace layout
static_assert(sizeof(loader::LOG::s) == layout::kStreamSize);
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winvalid-offsetof"  // LOG is not standard-layout; clang knows
static_assert(offsetof(loader::LOG, s) == layout::kStream);
static_assert(offsetof(loader::LOG, level) == layout::kLevel);
#pragma clang diagnostic pop
static_assert(sizeof(loader::LOG) == layout::kSize && alignof(loader::LOG) == 8);

namespace {

// Statics of one file are initialised in order: the text before the pointer into it.
const std::string g_versionText = standin::GameVersionFrom(std::getenv("THARNHOLD_VERSION"));
std::mutex g_logMutex;

void WriteLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    // By length: what was inserted is written whole, a NUL byte included.
    if (std::FILE* file = std::fopen("loader.log", "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputs("\r\n", file);
        std::fclose(file);
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Calls the plug-in's Load, as a loader may; with Unload, frees a plug-in that returned false.
void CallLoad(HMODULE module, const std::string& path, standin::CallLoad mode) {
    using LoadFunction = bool (*)();
    const auto load = reinterpret_cast<LoadFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "?Load@@YA_NXZ")));
    if (load == nullptr) {
        loader::LOG line(loader::Error);
        line.s << "[loader] " << path << " exports no ?Load@@YA_NXZ";
        return;
    }
    const bool result = load();
    {
        loader::LOG line(loader::Info);
        line.s << "[loader] Load of " << path << " returned " << (result ? "true" : "false");
    }
    if (result || mode != standin::CallLoad::Unload) {
        return;
    }
    const bool freed = FreeLibrary(module) != 0;
    loader::LOG line(freed ? loader::Info : loader::Error);
    line.s << "[loader] " << (freed ? "unloaded " : "could not unload ") << path;
    if (!freed) {
        line.s << " (error " << GetLastError() << ")";
    }
}

}  // namespace

namespace loader {

const char* const GameVersion =
    standin::NullVersionFrom(std::getenv("LOADER_NULL_VERSION")) ? nullptr : g_versionText.c_str();
LogLevel MinLogLevel =
    static_cast<LogLevel>(standin::MinLogLevelFrom(std::getenv("LOADER_MIN_LOG_LEVEL")));

#if defined(STANDIN_LOG_EXTRA_MEMBER)
LOG::LOG(LogLevel lineLevel) : id(0), level(lineLevel) {}
#else
LOG::LOG(LogLevel lineLevel) : level(lineLevel) {}
#endif

// Every line is written, also one with nothing inserted (a line below the threshold), unless
// LOADER_DISCARD_LINES is set: then none is, so that a measurement sees a line's cost without the
// file append.
LOG::~LOG() {
    static const bool discard = std::getenv("LOADER_DISCARD_LINES") != nullptr;
    if (discard) {
        return;
    }
    WriteLine(standin::FormatLogLine(std::chrono::system_clock::now(), level, s.str()));
}

}  // namespace loader

// Called by the host once loader.dll is in: loads every *.dll of nativePC/plugins/. Not done from
// the DLL entry, where loading further libraries can deadlock on the loader lock.
extern "C" __declspec(dllexport) void LoaderStart() {
    {
        loader::LOG line(loader::Info);
        line.s << "[loader] game version ";
        if (loader::GameVersion != nullptr) {
            line.s << '"' << loader::GameVersion << '"';
        } else {
            line.s << "null";
        }
        line.s << ", log level " << static_cast<int>(loader::MinLogLevel);
    }
    const char* callLoadText = std::getenv("LOADER_CALL_LOAD");
    const std::optional<standin::CallLoad> mode = standin::CallLoadFrom(callLoadText);
    if (!mode) {
        loader::LOG line(loader::Error);
        line.s << "[loader] LOADER_CALL_LOAD \"" << callLoadText
               << "\" is neither keep nor unload: Load is not called";
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(L"nativePC\\plugins\\*.dll", &found);
    if (search == INVALID_HANDLE_VALUE) {
        loader::LOG line(loader::Info);
        line.s << "[loader] no plug-ins in nativePC/plugins";
        return;
    }
    do {
        const std::wstring widePath = std::wstring(L"nativePC\\plugins\\") + found.cFileName;
        const std::string path = Narrow(widePath);
        const HMODULE module = LoadLibraryW(widePath.c_str());
        {
            loader::LOG line(module != nullptr ? loader::Info : loader::Error);
            line.s << "[loader] " << (module != nullptr ? "loaded " : "could not load ") << path;
            if (module == nullptr) {
                line.s << " (error " << GetLastError() << ")";
            }
        }
        if (module != nullptr && mode && *mode != standin::CallLoad::No) {
            CallLoad(module, path, *mode);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}
