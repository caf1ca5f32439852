// What this loader offers a plug-in, declared as a loader built with Microsoft's compiler
// declares it: the compiler lays out loader::LOG, and the names are MSVC-decorated.
//
// The layout of LOG is chosen at build time, so that a plug-in can be run against the layouts it
// has to recognise:
//   default                     std::stringstream s; LogLevel level;
//   STANDIN_LOG_OSTRINGSTREAM   std::ostringstream s; LogLevel level;
//   STANDIN_LOG_EXTRA_MEMBER    std::int64_t id; std::stringstream s; LogLevel level;
//
// The streams are the stand-in's own over Microsoft's stream classes (log_stream.h), or, with
// STANDIN_MSVC_LIBRARY, those of Microsoft's library headers: both builds must lay LOG out alike.
#pragma once

#include <stdint.h>

#if defined(STANDIN_MSVC_LIBRARY)
#include <sstream>
namespace standin {
using StringStream = std::stringstream;
using OStringStream = std::ostringstream;
}  // namespace standin
#else
#include "log_stream.h"
#endif

namespace loader {

enum LogLevel : int32_t { Debug = 0, Info = 1, Warn = 2, Error = 3 };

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
    int64_t id;
#endif
#if defined(STANDIN_LOG_OSTRINGSTREAM)
    standin::OStringStream s;
#else
    standin::StringStream s;
#endif
    LogLevel level;
};

}  // namespace loader
