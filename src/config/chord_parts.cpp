/*
 * Splits a chord into its names, compares names and quotes chord text for the log. The parts are
 * views into the caller's text, which must outlive them.
 */
#include "config/chord_parts.h"

#include <cstddef>

#include "config/json_problems.h"

namespace pantrix {

std::vector<std::string_view> ChordParts(std::string_view chord) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t plus = chord.find('+');
        // Without a '+', find gives npos and substr takes the whole rest. An empty chord therefore
        // yields one empty part.
        std::string_view part = chord.substr(0, plus);
        while (!part.empty() && part.front() == ' ') {
            part.remove_prefix(1);
        }
        while (!part.empty() && part.back() == ' ') {
            part.remove_suffix(1);
        }
        parts.push_back(part);
        if (plus == std::string_view::npos) {
            return parts;
        }
        chord.remove_prefix(plus + 1);
    }
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string QuotedChord(std::string_view text) {
    constexpr std::size_t kMaxLength = 40;
    // Measured before unprintable bytes are spelled out, so the quoted text can be longer than 40:
    // 41 bytes give the first 40 and "...".
    const bool cut = text.size() > kMaxLength;
    // Appended in place: GCC 12 at -O3 takes `"\"" + std::string&&` for an overlapping copy
    // (-Wrestrict), which -Werror turns into a failed optimised build.
    std::string quoted(1, '"');
    quoted.append(PlainAscii(text.substr(0, kMaxLength)));
    quoted.append(cut ? "...\"" : "\"");
    return quoted;
}

}  // namespace pantrix
