// Writing one message of one to four parts to the loader's log.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "loader/loader.h"

namespace pantrix {

namespace detail {
template <class T>
inline constexpr bool kLogPart =
    std::is_same_v<T, const char*> || std::is_same_v<T, std::string> ||
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t>;

template <class T>
using LogPart = std::conditional_t<std::is_array_v<T>, const char*, T>;
}  // namespace detail

// The threshold is read again before each part, and the line object is destroyed (emitting the
// line) whatever the level: the loader decides what an empty line means.
template <class... Parts>
void Log(loader::LogLevel level, const Parts&... parts) {
    static_assert(sizeof...(Parts) >= 1 && sizeof...(Parts) <= 4, "a message has 1 to 4 parts");
    static_assert((detail::kLogPart<detail::LogPart<Parts>> && ...),
                  "parts are C strings, std::string, or 32-bit integers");
    loader::LOG line(level);
    auto insert = [&line](const auto& part) {
        if (line.level >= loader::MinLogLevel) {
            line.s << part;
        }
    };
    (insert(static_cast<const detail::LogPart<Parts>&>(parts)), ...);
}

// Almost every message of the plug-in is written at level 1.
template <class... Parts>
void LogInfo(const Parts&... parts) {
    Log(loader::Info, parts...);
}

}  // namespace pantrix
