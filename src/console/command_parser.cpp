/*
 * Turns one received console line into a ConsoleCommand without carrying it out.
 * ParseConsoleCommand checks the keyword, then takes words off the front of a view with NextWord,
 * so each call continues where the last one stopped. Verbs match by their beginning, so "undo"
 * still matches with a line ending attached. Numbers go through ReadSetoutNumber, which does not
 * check that the setout exists.
 */
#include <cstdint>
#include <limits>
#include <string_view>

#include "console/command_parser.h"

namespace pantrix {
namespace {

constexpr std::string_view kKeyword = "pantrix";
// The keyword's 7 bytes, a blank and at least one byte of a verb.
constexpr std::size_t kShortestCommand = 9;

// Splits off the next word at blanks; empty when only blanks (or nothing) remain.
std::string_view NextWord(std::string_view& rest) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const std::size_t end = rest.find(' ');
    // Without a further blank `end` is npos, and substr then takes the word to the end of the
    // text.
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(word.size());
    return word;
}

// The rest of the line as a name.
std::string_view RestOfLine(std::string_view rest) {
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return {};
    }
    rest.remove_prefix(start);
    // Blanks inside the name stay: "  My set " gives "My set". find_last_not_of cannot fail here,
    // since a byte other than a blank was found above.
    return rest.substr(0, rest.find_last_not_of(' ') + 1);
}

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// Reads as far as the digits go, so "12" followed by a line ending gives 12 and a word without
// digits gives 0. Values beyond 32 bits become the nearest limit instead of wrapping.
std::int32_t ReadSetoutNumber(std::string_view word) {
    std::size_t i = 0;
    while (i < word.size() && IsCSpace(word[i])) {
        ++i;
    }
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        negative = word[i] == '-';
        ++i;
    }
    // Accumulated as a magnitude that stops growing once past the 32-bit range.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        // Growth stops after the first value above 2147483648, so the magnitude stays below 22
        // billion however many digits follow, far within 64 bits. 4294967297 thus ends as
        // 2147483647, not 1.
        if (magnitude <= kLimit) {
            magnitude = magnitude * 10 + (word[i] - '0');
        }
    }
    if (negative) {
        return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::min()
                                   : static_cast<std::int32_t>(-magnitude);
    }
    return magnitude >= kLimit - 1 ? std::numeric_limits<std::int32_t>::max()
                                   : static_cast<std::int32_t>(magnitude);
}

ConsoleCommand ParseConsoleCommand(std::string_view received) {
    // Bytes from the first NUL on are ignored; without a NUL the whole text is used.
    std::string_view text = received.substr(0, received.find('\0'));
    if (text.size() < kShortestCommand || text.substr(0, kKeyword.size()) != kKeyword) {
        return {};
    }
    NextWord(text);  // the keyword: only its first 7 bytes count
    const std::string_view verb = NextWord(text);
    if (verb.empty()) {
        return {};
    }
    if (verb.starts_with("default")) {
        return {ConsoleCommandKind::Default, 0};
    }
    if (verb.starts_with("set")) {
        const std::string_view number = NextWord(text);
        if (number.empty()) {
            return {};
        }
        return {ConsoleCommandKind::Set, ReadSetoutNumber(number)};
    }
    if (verb.starts_with("reload")) {
        return {ConsoleCommandKind::Reload, 0};
    }
    if (verb.starts_with("undo")) {
        return {ConsoleCommandKind::Undo, 0};
    }
    if (verb.starts_with("list")) {
        return {ConsoleCommandKind::List, 0};
    }
    if (verb.starts_with("preview")) {
        const std::string_view number = NextWord(text);
        // Unlike the other verbs that take a number, preview accepts its absence; the true flag
        // tells this apart from "preview 0".
        if (number.empty()) {
            return {ConsoleCommandKind::Preview, 0, true};
        }
        return {ConsoleCommandKind::Preview, ReadSetoutNumber(number)};
    }
    const bool save = verb.starts_with("save");
    const bool rename = verb.starts_with("rename");
    const bool copy = verb.starts_with("copy");
    if (save || rename || copy || verb.starts_with("restore")) {
        const std::string_view number = NextWord(text);
        if (number.empty()) {
            return {};
        }
        ConsoleCommand command{save     ? ConsoleCommandKind::Save
                               : rename ? ConsoleCommandKind::Rename
                               : copy   ? ConsoleCommandKind::Copy
                                        : ConsoleCommandKind::Restore,
                               ReadSetoutNumber(number)};
        // "copy 3 7" puts 3 in the command's number and 7 in `target`; without the second number
        // nothing is copied.
        if (copy) {
            const std::string_view target = NextWord(text);
            if (target.empty()) {
                return {};
            }
            command.target = ReadSetoutNumber(target);
        } else if (save || rename) {
            const std::string_view name = RestOfLine(text);
            if (rename && name.empty()) {
                return {};
            }
            // A save may come without a name, a rename may not. `named` records which kind of save
            // it was.
            command.named = !name.empty();
            command.name = std::string(name);
        }
        return command;
    }
    if (verb.starts_with("camp")) {
        // Never a refill: a word the player mistyped here does nothing.
        const std::string_view what = NextWord(text);
        if (what.starts_with("here")) {
            return {ConsoleCommandKind::CampHere, 0};
        }
        if (what.starts_with("forget")) {
            return {ConsoleCommandKind::CampForget, 0};
        }
        return {};
    }
    if (verb.starts_with("where")) {
        return {ConsoleCommandKind::Where, 0};
    }
    return {ConsoleCommandKind::Invalid, 0};
}

}  // namespace pantrix
