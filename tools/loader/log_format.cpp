#include "log_format.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace standin {

std::string GameVersionFrom(const char* environmentValue) {
    return environmentValue != nullptr ? std::string(environmentValue)
                                       : std::string(kDefaultGameVersion);
}

std::int32_t MinLogLevelFrom(const char* environmentValue) {
    if (environmentValue == nullptr) {
        return 0;
    }
    std::string_view text(environmentValue);
    std::int32_t level = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
    if (error != std::errc() || end != text.data() + text.size()) {
        return 0;
    }
    return level;
}

bool NullVersionFrom(const char* environmentValue) {
    return environmentValue != nullptr && std::string_view(environmentValue) == "1";
}

std::optional<CallLoad> CallLoadFrom(const char* environmentValue) {
    const std::string_view text = environmentValue != nullptr ? environmentValue : "";
    if (text.empty()) {
        return CallLoad::No;
    }
    if (text == "keep") {
        return CallLoad::Keep;
    }
    if (text == "unload") {
        return CallLoad::Unload;
    }
    return std::nullopt;
}

std::string FormatLogLine(std::chrono::system_clock::time_point when, std::int32_t level,
                          std::string_view text) {
    using namespace std::chrono;
    const auto millis = duration_cast<milliseconds>(when.time_since_epoch()) % 1000;
    const std::time_t seconds = system_clock::to_time_t(when);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d [%d] ",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<int>(millis.count()),
                  static_cast<int>(level));
    std::string line(stamp);
    line.append(text);
    return line;
}

}  // namespace standin
