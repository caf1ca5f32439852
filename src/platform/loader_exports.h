// What the plug-in imports from the mod loader: the host version, the log threshold and the
// one-line log object.
#pragma once

#include <cstdint>
#include <sstream>

// These declarations serve code built by the loader's own compiler: the tests' recording loader
// and pantrix-console define the names themselves (PANTRIX_LOADER_STATIC). The mingw-built DLL
// reaches the MSVC-built loader through platform/loader_link_msvc.cpp instead.
#if defined(_MSC_VER) && !defined(PANTRIX_LOADER_STATIC)
#define LOADER_API __declspec(dllimport)
#else
#define LOADER_API
#endif

namespace loader {

enum LogLevel : std::int32_t { Debug = 0, Info = 1, Warn = 2, Error = 3 };

// The running host's version text, e.g. "410918".
LOADER_API extern const char* const GameVersion;

// A part of a log line is inserted only when the line's level is at least this.
LOADER_API extern LogLevel MinLogLevel;

// One log line: text inserted into `s` is emitted as one line when the object is destroyed.
class LOADER_API LOG {
  public:
    explicit LOG(LogLevel level);
    ~LOG();
    LOG(const LOG&) = delete;
    LOG& operator=(const LOG&) = delete;

    std::stringstream s;
    LogLevel level;
};

}  // namespace loader
