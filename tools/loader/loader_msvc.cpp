// The stand-in mod loader as the real one is built: with Microsoft's compiler ABI (clang-cl) and
// its runtime (msvcp140.dll), so a plug-in meets the decorated names and the stream layout it meets
// in the game. Exports the four names a plug-in imports and LoaderStart, which the host calls.
// Beyond LOG's streams it uses only the C runtime and Win32, so it needs no C++ library headers.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "interface.h"
#include "log_format.h"
#include "platform/log_object_offsets.h"

// The layouts a plug-in has to recognise, as the plug-in states them; the extra-member build, the
// one it must refuse, has an 8-byte member in front of the stream.
namespace layout {
#if defined(STANDIN_LOG_OSTRINGSTREAM)
constexpr pantrix::LogObjectLayout kLog = pantrix::kOStringStreamLog;
constexpr size_t kStream = 0;
#elif defined(STANDIN_LOG_EXTRA_MEMBER)
constexpr pantrix::LogObjectLayout kLog{pantrix::kStringStreamLog.streamPart + 8,
                                        pantrix::kStringStreamLog.level + 8,
                                        pantrix::kStringStreamLog.size + 8};
constexpr size_t kStream = 8;
#else
constexpr pantrix::LogObjectLayout kLog = pantrix::kStringStreamLog;
constexpr size_t kStream = 0;
#endif
// basic_ios<char>, the streams' virtual base, as Microsoft's library has it.
constexpr size_t kIosSize = 96;
}  // namespace layout
static_assert(sizeof(loader::LOG) == layout::kLog.size && alignof(loader::LOG) == 8);
static_assert(sizeof(loader::LOG) <= pantrix::kLogObjectStorage);  // the room a plug-in gives it
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winvalid-offsetof"  // LOG is not standard-layout; clang knows
static_assert(offsetof(loader::LOG, s) == layout::kStream);
static_assert(offsetof(loader::LOG, level) == layout::kLog.level);
#pragma clang diagnostic pop
// The virtual base closes the stream, and the ostream part's virtual base table leads to it: so
// it sits kOstreamToIos bytes after the ostream part.
static_assert(sizeof(std::ios) == layout::kIosSize);
static_assert(layout::kStream + sizeof(loader::LOG::s) - layout::kIosSize ==
              layout::kLog.streamPart + pantrix::kOstreamToIos);
#if !defined(STANDIN_MSVC_LIBRARY)
// The parts of the stand-in's own declarations that the sizes above rest on.
static_assert(sizeof(std::ios_base) == 72 && sizeof(std::streambuf) == 104);
static_assert(sizeof(standin::TextBuffer) == 120 && sizeof(std::streambuf::pos_type) == 24);
static_assert(sizeof(std::istream) == 120 && sizeof(std::ostream) == 112 &&
              sizeof(std::iostream) == 128);
#endif

namespace {

// A copy: the environment block may change under a pointer into it.
char* CopyOf(const char* text) {
    return text != nullptr ? _strdup(text) : nullptr;
}

const char* const g_versionText = CopyOf(standin::GameVersionFrom(getenv("THARNHOLD_VERSION")));
SRWLOCK g_logLock = SRWLOCK_INIT;

int64_t NowUnixMilliseconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const int64_t ticks = (static_cast<int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr int64_t kUnixEpochTicks = 116444736000000000;  // 1970-01-01 in 100 ns since 1601
    return (ticks - kUnixEpochTicks) / 10000;
}

// By length: what was inserted is written whole, a NUL byte included.
void WriteLine(int32_t level, const char* text, size_t size) {
    char prefix[standin::kLinePrefixSize];
    const size_t prefixSize = standin::FormatLinePrefix(prefix, NowUnixMilliseconds(), level);
    AcquireSRWLockExclusive(&g_logLock);
    if (FILE* file = fopen("loader.log", "ab")) {
        fwrite(prefix, 1, prefixSize, file);
        fwrite(text, 1, size, file);
        fputs("\r\n", file);
        fclose(file);
    }
    fwrite(prefix, 1, prefixSize, stdout);
    fwrite(text, 1, size, stdout);
    fputs("\n", stdout);
    fflush(stdout);
    ReleaseSRWLockExclusive(&g_logLock);
}

// Texts into a line through the runtime's basic_ostream<char>::write, as a plug-in writes.
void Put(std::ostream& out, const char* text) {
    out.write(text, static_cast<std::streamsize>(strlen(text)));
}
template <class... More>
void Put(std::ostream& out, const char* text, More... more) {
    Put(out, text);
    Put(out, more...);
}

// Calls the plug-in's Load, as a loader may; with Unload, frees a plug-in that returned false.
void CallLoad(HMODULE module, const char* path, standin::CallLoad mode) {
    using LoadFunction = bool (*)();
    const auto load = reinterpret_cast<LoadFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "?Load@@YA_NXZ")));
    if (load == nullptr) {
        loader::LOG line(loader::Error);
        Put(line.s, "[loader] ", path, " exports no ?Load@@YA_NXZ");
        return;
    }
    const bool result = load();
    {
        loader::LOG line(loader::Info);
        Put(line.s, "[loader] Load of ", path, result ? " returned true" : " returned false");
    }
    if (result || mode != standin::CallLoad::Unload) {
        return;
    }
    const bool freed = FreeLibrary(module) != 0;
    loader::LOG line(freed ? loader::Info : loader::Error);
    Put(line.s, freed ? "[loader] unloaded " : "[loader] could not unload ", path);
    if (!freed) {
        Put(line.s, " (error ");
        line.s << GetLastError();
        Put(line.s, ")");
    }
}

}  // namespace

namespace loader {

const char* const GameVersion =
    standin::NullVersionFrom(getenv("LOADER_NULL_VERSION")) ? nullptr : g_versionText;
LogLevel MinLogLevel =
    static_cast<LogLevel>(standin::MinLogLevelFrom(getenv("LOADER_MIN_LOG_LEVEL")));

#if defined(STANDIN_LOG_EXTRA_MEMBER)
LOG::LOG(LogLevel lineLevel) : id(0), level(lineLevel) {}
#else
LOG::LOG(LogLevel lineLevel) : level(lineLevel) {}
#endif

// Every line is written, also one with nothing inserted (a line below the threshold), unless
// LOADER_DISCARD_LINES is set: then none is, so that a measurement sees a line's cost without the
// file append.
LOG::~LOG() {
    static const bool discard = getenv("LOADER_DISCARD_LINES") != nullptr;
    if (discard) {
        return;
    }
    const auto text = s.str();
    WriteLine(level, text.data(), text.size());
}

}  // namespace loader

// Called by the host once loader.dll is in: loads every *.dll of nativePC/plugins/. Not done from
// the DLL entry, where loading further libraries can deadlock on the loader lock.
extern "C" __declspec(dllexport) void LoaderStart() {
    {
        loader::LOG line(loader::Info);
        Put(line.s, "[loader] game version ");
        if (loader::GameVersion != nullptr) {
            Put(line.s, "\"", loader::GameVersion, "\"");
        } else {
            Put(line.s, "null");
        }
        Put(line.s, ", log level ");
        line.s << static_cast<int>(loader::MinLogLevel);
    }
    const char* callLoadText = getenv("LOADER_CALL_LOAD");
    const standin::CallLoad mode = standin::CallLoadFrom(callLoadText);
    if (mode == standin::CallLoad::Refused) {
        loader::LOG line(loader::Error);
        Put(line.s, "[loader] LOADER_CALL_LOAD \"", callLoadText,
            "\" is neither keep nor unload: Load is not called");
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("nativePC\\plugins\\*.dll", &found);
    if (search == INVALID_HANDLE_VALUE) {
        loader::LOG line(loader::Info);
        Put(line.s, "[loader] no plug-ins in nativePC/plugins");
        return;
    }
    do {
        char path[MAX_PATH + 32];
        snprintf(path, sizeof path, "nativePC\\plugins\\%s", found.cFileName);
        const HMODULE module = LoadLibraryA(path);
        {
            loader::LOG line(module != nullptr ? loader::Info : loader::Error);
            Put(line.s, module != nullptr ? "[loader] loaded " : "[loader] could not load ", path);
            if (module == nullptr) {
                Put(line.s, " (error ");
                line.s << GetLastError();
                Put(line.s, ")");
            }
        }
        if (module != nullptr &&
            (mode == standin::CallLoad::Keep || mode == standin::CallLoad::Unload)) {
            CallLoad(module, path, mode);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}
