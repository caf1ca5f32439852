/*
 * Turns the text of environment variables into loader settings and builds the prefix of a log
 * line. The parsers take the value the caller got from getenv, where null means unset. None of
 * them reports an error: unusable text becomes a fallback or a value of its own.
 */
#include "log_format.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

namespace standin {

const char* GameVersionFrom(const char* environmentValue) {
    // Hands back the argument itself, not a copy, so a caller that keeps it must duplicate it.
    return environmentValue != nullptr ? environmentValue : kDefaultGameVersion;
}

int32_t MinLogLevelFrom(const char* environmentValue) {
    if (environmentValue == nullptr) {
        return 0;
    }
    const char* at = environmentValue;
    const bool negative = *at == '-';
    if (negative) {
        ++at;
    }
    if (*at == '\0') {
        return 0;
    }
    int64_t magnitude = 0;
    for (; *at != '\0'; ++at) {
        if (*at < '0' || *at > '9') {
            return 0;
        }
        magnitude = magnitude * 10 + (*at - '0');
        // Checked per digit, so the 64-bit sum cannot overflow. 2147483648 passes, since
        // "-2147483648" is valid; without the minus, the last line turns it into 0.
        if (magnitude > int64_t{INT32_MAX} + 1) {
            return 0;
        }
    }
    const int64_t value = negative ? -magnitude : magnitude;
    return value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

bool NullVersionFrom(const char* environmentValue) {
    return environmentValue != nullptr && strcmp(environmentValue, "1") == 0;
}

CallLoad CallLoadFrom(const char* environmentValue) {
    if (environmentValue == nullptr || *environmentValue == '\0') {
        return CallLoad::No;
    }
    if (strcmp(environmentValue, "keep") == 0) {
        return CallLoad::Keep;
    }
    if (strcmp(environmentValue, "unload") == 0) {
        return CallLoad::Unload;
    }
    return CallLoad::Refused;
}

size_t FormatLinePrefix(char (&out)[kLinePrefixSize], int64_t unixMilliseconds, int32_t level) {
    const time_t seconds = static_cast<time_t>(unixMilliseconds / 1000);
    const int millis = static_cast<int>(unixMilliseconds % 1000);
    tm local{};
#if defined(_WIN32)
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    const int length =
        snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d.%03d [%d] ", local.tm_year + 1900,
                 local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis,
                 static_cast<int>(level));
    // snprintf counts what it wanted to write, so the buffer must exceed the longest prefix: 38
    // characters with level -2147483648.
    return length < 0 ? 0 : static_cast<size_t>(length);
}

}  // namespace standin
