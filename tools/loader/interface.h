// What this loader offers a plug-in, declared as a loader built with Microsoft's compiler
// declares it: the compiler lays out loader::LOG, and the names are MSVC-decorated.
//
// The layout of LOG is chosen at build time, so that a plug-in can be run against the layouts it
// has to recognise:
//   default                     std::stringstream s; LogLevel level;
//   STANDIN_LOG_OSTRINGSTREAM   std::ostringstream s; LogLevel level;
//   STANDIN_LOG_EXTRA_MEMBER    std::int64_t id; std::stringstream s; LogLevel level;
#pragma once

#include <cstdint>
#include <sstream>

namespace loader {

enum LogLevel : std::int32_t { Debug = 0, Info = 1, Warn = 2, Error = 3 };

// The running host's version text, e.g. "410918"; a null pointer when LOADER_NULL_VERSION=1.
__declspec(dllexport) extern const char* const GameVersion;

// The log threshold, which callers compare a line's level against.
__declspec(dllexport) extern LogLevel MinLogLevel;

// One log line: what is inserted into `s` is written as one line when the object is destroyed.
class LOG {
  public:
    __declspec(dllexport) explicit LOG(LogLevel lineLevel);
    __declspec(dllexport) ~LOG();
    LOG(const LOG&) = delete;
    LOG& operator=(const LOG&) = delete;

#if defined(STANDIN_LOG_EXTRA_MEMBER)
    std::int64_t id;
#endif
#if defined(STANDIN_LOG_OSTRINGSTREAM)
    std::ostringstream s;
#else
    std::stringstream s;
#endif
    LogLevel level;
};

}  // namespace loader
