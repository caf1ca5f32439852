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

// "2026-12-12 21:59:09.123 [1] text"
std::string FormatLogLine(std::chrono::system_clock::time_point when, std::int32_t level,
                          std::string_view text);

}  // namespace standin
