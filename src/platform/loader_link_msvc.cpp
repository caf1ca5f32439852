// The loader seam of the shipped DLL: the mod loader is built with Microsoft's compiler, so its
// names are decorated the MSVC way (loader_imports.def) and its log object holds a stream of
// Microsoft's standard library (msvcp140.dll). This file is built with mingw: it never touches
// that stream but through msvcp140's own basic_ostream<char>::write, and only once the object's
// layout has been recognised.
#if defined(_WIN32)

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/guarded_access_windows.h"
#include "platform/loader_link.h"
#include "platform/log_object_layout.h"
#include "platform/module_imports_windows.h"
#include "platform/page_access_windows.h"

// loader.dll's exports under local names. A constructor and a non-virtual destructor take the
// object in the first argument register, exactly as a plain function with a pointer argument.
extern "C" {
__declspec(dllimport) extern const char* const pantrix_loader_GameVersion;
__declspec(dllimport) extern std::int32_t pantrix_loader_MinLogLevel;
__declspec(dllimport) void* pantrix_loader_LOG_construct(void* object, std::int32_t level);
__declspec(dllimport) void pantrix_loader_LOG_destroy(void* object);
}

namespace pantrix {
namespace {

constexpr char kOstreamWrite[] =
    "?write@?$basic_ostream@DU?$char_traits@D@std@@@std@@QEAAAEAV12@PEBD_J@Z";
using OstreamWrite = void* (*)(void* stream, const char* data, std::int64_t count);

// Where the log goes when the loader's own cannot be written safely.
constexpr char kFallbackLog[] = "nativePC/plugins/Pantrix.log";

// The loader's stream belongs to the runtime the loader was built with: the msvcp140.dll that
// loader.dll imports, already in the process. Pantrix never loads a copy of its own, and writes
// into no stream of a loader that does not use msvcp140.dll (a static runtime, another library):
// msvcp140's code on such a stream would work on data it does not own.
struct LoaderRuntime {
    OstreamWrite write = nullptr;
    const char* missing = nullptr;  // why write is null
};

const LoaderRuntime& Runtime() {
    static const LoaderRuntime runtime = []() -> LoaderRuntime {
        const void* loader =
            ModuleHolding(reinterpret_cast<const void*>(&pantrix_loader_LOG_construct));
        if (!ModuleImports(loader, "msvcp140.dll")) {
            return {nullptr, "The loader does not use msvcp140.dll"};
        }
        const HMODULE dll = GetModuleHandleW(L"msvcp140.dll");
        const auto write = dll == nullptr ? nullptr
                                          : reinterpret_cast<OstreamWrite>(reinterpret_cast<void*>(
                                                GetProcAddress(dll, kOstreamWrite)));
        if (write == nullptr) {
            return {nullptr, "msvcp140.dll is not in the game"};
        }
        return {write, nullptr};
    }();
    return runtime;
}

// Reads outside the loader's object (its virtual base table): the pages are checked first, and
// the load is the guarded one, which fails instead of faulting once the worker has set guarded
// loads up.
std::optional<std::int32_t> ReadIfReadable(std::uint64_t address) {
    std::uint32_t value = 0;
    if (!RangeReadable(address, sizeof value) ||
        !guarded::Load32(reinterpret_cast<const volatile void*>(address), &value)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// The loader's threshold may change at any time: read it afresh for every part.
std::int32_t Threshold() {
    return *static_cast<const volatile std::int32_t*>(&pantrix_loader_MinLogLevel);
}

std::mutex g_fallbackMutex;
bool g_fallbackStarted = false;

// The file is started afresh in each game session, with the reason first, so it never grows
// across sessions.
void WriteFallbackLine(const char* reason, std::int32_t level,
                       std::span<const std::string_view> parts) {
    std::lock_guard<std::mutex> lock(g_fallbackMutex);
    std::ofstream file(kFallbackLog, g_fallbackStarted ? std::ios::binary | std::ios::app
                                                       : std::ios::binary | std::ios::trunc);
    if (!g_fallbackStarted) {
        file << "[Pantrix] " << reason
             << ": Pantrix writes its log here instead of the loader's log. Pantrix needs a "
                "loader built with Microsoft's compiler (x64, release runtime).\r\n";
        g_fallbackStarted = true;
    }
    file << '[' << level << "] ";
    for (const std::string_view part : parts) {
        if (level >= Threshold()) {
            file.write(part.data(), static_cast<std::streamsize>(part.size()));
        }
    }
    file << "\r\n";
}

}  // namespace

const char* LoaderGameVersion() {
    return pantrix_loader_GameVersion;
}

void WriteLogLine(loader::LogLevel level, std::span<const std::string_view> parts) {
    // The object points into itself: it is built in place and never copied or moved.
    alignas(16) unsigned char object[kLogObjectStorage];
    std::memset(object, kLogObjectFill, sizeof object);
    pantrix_loader_LOG_construct(object, level);

    const std::optional<LogObjectLayout> layout = RecognizeLogObject(
        std::span<const unsigned char, kLogObjectStorage>(object), level, ReadIfReadable);
    const LoaderRuntime& runtime = Runtime();
    const OstreamWrite write = runtime.write;
    if (layout && write != nullptr) {
        for (const std::string_view part : parts) {
            std::int32_t objectLevel;
            std::memcpy(&objectLevel, object + layout->level, sizeof objectLevel);
            if (objectLevel >= Threshold()) {
                write(object + layout->streamPart, part.data(),
                      static_cast<std::int64_t>(part.size()));
            }
        }
    } else {
        WriteFallbackLine(
            layout ? runtime.missing : "The loader's log line has a layout Pantrix does not know",
            level, parts);
    }
    pantrix_loader_LOG_destroy(object);
}

}  // namespace pantrix

#endif
