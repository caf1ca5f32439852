// The stand-in loader's portable parts: settings from the environment and the log line layout.
// Only C library headers: the loader is built without a C++ library of Microsoft's.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace standin {

inline constexpr const char* kDefaultGameVersion = "410918";

// THARNHOLD_VERSION when set (the empty text included), else the default.
const char* GameVersionFrom(const char* environmentValue);

// LOADER_MIN_LOG_LEVEL as a signed decimal; 0 when unset, not a number or out of range.
int32_t MinLogLevelFrom(const char* environmentValue);

// LOADER_NULL_VERSION: "1" makes GameVersion a null pointer.
bool NullVersionFrom(const char* environmentValue);

// LOADER_CALL_LOAD: whether the loader calls each plug-in's Load, and frees one that returns false.
// No when unset or empty, Keep for "keep", Unload for "unload", Refused for any other text.
enum class CallLoad { No, Keep, Unload, Refused };
CallLoad CallLoadFrom(const char* environmentValue);

// What goes before a line's text: "2026-12-12 21:59:09.123 [1] " in local time. Writes it with
// its terminating NUL into `out` and returns its length.
inline constexpr size_t kLinePrefixSize = 48;
size_t FormatLinePrefix(char (&out)[kLinePrefixSize], int64_t unixMilliseconds, int32_t level);

}  // namespace standin
