// Writing one message of one to four parts to the loader's log.
#pragma once

#include <atomic>
#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/loader_exports.h"
#include "platform/loader_link.h"

namespace pantrix {

namespace detail {
template <class T>
inline constexpr bool kLogPart =
    std::is_same_v<T, const char*> || std::is_same_v<T, std::string> ||
    std::is_same_v<T, std::string_view> || std::is_same_v<T, std::int32_t> ||
    std::is_same_v<T, std::uint32_t>;

template <class T>
using LogPart = std::conditional_t<std::is_array_v<T>, const char*, T>;

// Room for "-2147483648" and "4294967295".
using Digits = char[12];

inline std::string_view LogText(const char* text, Digits&) {
    return text;
}
inline std::string_view LogText(const std::string& text, Digits&) {
    return text;
}
inline std::string_view LogText(std::string_view text, Digits&) {
    return text;
}
// Integers become decimal text here, so the loader's stream only ever receives bytes.
template <class Integer>
std::string_view IntegerText(Integer value, Digits& digits) {
    const auto result = std::to_chars(digits, digits + sizeof(Digits), value);
    return std::string_view(digits, static_cast<std::size_t>(result.ptr - digits));
}
inline std::string_view LogText(std::int32_t value, Digits& digits) {
    return IntegerText(value, digits);
}
inline std::string_view LogText(std::uint32_t value, Digits& digits) {
    return IntegerText(value, digits);
}
inline std::atomic<std::uint32_t> g_droppedLines{0};

// Calls use(texts) with the parts as text, each integer in decimal; no allocation.
template <class Use, class... Parts>
void WithTexts(Use use, const Parts&... parts) {
    static_assert((kLogPart<LogPart<Parts>> && ...),
                  "parts are C strings, strings, string views or 32-bit integers");
    Digits digits[sizeof...(Parts)];
    std::size_t next = 0;
    // Braced initialisers run left to right, so each part gets its own digits.
    const std::string_view texts[] = {
        LogText(static_cast<const LogPart<Parts>&>(parts), digits[next++])...};
    use(std::span<const std::string_view>(texts));
}
}  // namespace detail

// A line or an echo that could not be written (out of memory, a loader that threw) is dropped
// and counted here: logging never throws to its caller, whose state stays as it was.
inline void CountDroppedLine() noexcept {
    ++detail::g_droppedLines;
}
inline std::uint32_t DroppedLines() noexcept {
    return detail::g_droppedLines;
}

// The loader's threshold is applied part by part when the line is written (WriteLogLine).
template <class... Parts>
void Log(loader::LogLevel level, const Parts&... parts) noexcept {
    static_assert(sizeof...(Parts) >= 1 && sizeof...(Parts) <= 4, "a message has 1 to 4 parts");
    try {
        detail::WithTexts(
            [level](std::span<const std::string_view> texts) { WriteLogLine(level, texts); },
            parts...);
    } catch (...) {
        CountDroppedLine();
    }
}

// The parts joined into one string; false, and the drop counted, when that failed.
template <class... Parts>
bool JoinParts(std::string& joined, const Parts&... parts) noexcept {
    try {
        detail::WithTexts(
            [&joined](std::span<const std::string_view> texts) {
                for (const std::string_view text : texts) {
                    joined.append(text);
                }
            },
            parts...);
        return true;
    } catch (...) {
        CountDroppedLine();
        return false;
    }
}

// Almost every message of the plug-in is written at level 1.
template <class... Parts>
void LogInfo(const Parts&... parts) noexcept {
    Log(loader::Info, parts...);
}

}  // namespace pantrix
