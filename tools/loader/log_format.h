// The stand-in loader's portable parts: settings from the environment and the log line layout.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

inline constexpr std::string_view kDefaultGameVersion = "410918";

// THARNHOLD_VERSION when set (the empty text included), else the default.
std::string GameVersionFrom(const char* environmentValue);

// LOADER_MIN_LOG_LEVEL as a signed decimal; 0 when unset or not a number.
std::int32_t MinLogLevelFrom(const char* environmentValue);

// LOADER_NULL_VERSION: "1" makes GameVersion a null pointer.
bool NullVersionFrom(const char* environmentValue);

// LOADER_CALL_LOAD: whether the loader calls each plug-in's Load, and frees one that returns false.
enum class CallLoad { No, Keep, Unload };
// No when unset or empty, Keep for "keep", Unload for "unload", nothing for any other text.
std::optional<CallLoad> CallLoadFrom(const char* environmentValue);

// "2026-12-12 21:59:09.123 [1] text"
std::string FormatLogLine(std::chrono::system_clock::time_point when, std::int32_t level,
                          std::string_view text);

}  // namespace standin
