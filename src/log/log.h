// Writing one message of one to four parts to the loader's log.
#pragma once

#include <charconv>
#include <cstdint>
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
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t>;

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
}  // namespace detail

// The loader's threshold is applied part by part when the line is written (WriteLogLine).
template <class... Parts>
void Log(loader::LogLevel level, const Parts&... parts) {
    static_assert(sizeof...(Parts) >= 1 && sizeof...(Parts) <= 4, "a message has 1 to 4 parts");
    static_assert((detail::kLogPart<detail::LogPart<Parts>> && ...),
                  "parts are C strings, std::string, or 32-bit integers");
    detail::Digits digits[sizeof...(Parts)];
    std::size_t next = 0;
    // Braced initialisers run left to right, so each part gets its own digits.
    const std::string_view texts[] = {
        detail::LogText(static_cast<const detail::LogPart<Parts>&>(parts), digits[next++])...};
    WriteLogLine(level, texts);
}

// Almost every message of the plug-in is written at level 1.
template <class... Parts>
void LogInfo(const Parts&... parts) {
    Log(loader::Info, parts...);
}

}  // namespace pantrix
