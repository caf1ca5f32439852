// The last setout reader on any file content, against a plain model of the format: a UTF-8
// byte-order mark, white space, an optional sign, digits; numbers outside 0..79 refused whatever
// their length; UTF-16 text not read.
#include <cstdlib>
#include <string>

#include "config/last_setout.h"
#include "fuzz_file.h"
#include "recording_loader.h"

namespace {

using Content = pantrix::LastSetoutFile::Content;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The expected content and setout, worked out on the digits as text.
std::pair<Content, std::int32_t> Model(const std::string& text) {
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        return {Content::Unreadable, 0};  // UTF-16
    }
    std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (at < text.size() && IsSpace(text[at])) {
        ++at;
    }
    if (at == text.size()) {
        return {Content::Blank, 0};
    }
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') {
        negative = text[at] == '-';
        ++at;
    }
    if (at == text.size() || !IsDigit(text[at])) {
        return {Content::Setout, 0};
    }
    std::string digits;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        if (!digits.empty() || text[at] != '0') {
            digits += text[at];
        }
    }
    if (digits.empty()) {
        return {Content::Setout, 0};
    }
    if (negative || digits.size() > 2 || std::stoi(digits) > 79) {
        return {Content::OutOfRange, 0};
    }
    return {Content::Setout, std::stoi(digits)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_file::Put("PantrixLastSet.log", data, size);
    const pantrix::LastSetoutFile read = pantrix::ReadLastSetoutFile(fuzz_file::Folder());
    const auto [content, setout] = Model(std::string(reinterpret_cast<const char*>(data), size));
    if (read.content != content || (content == Content::Setout && read.setout != setout)) {
        std::abort();
    }
    const std::size_t lines = testing_loader::Lines().size();
    const bool logged = content == Content::OutOfRange || content == Content::Unreadable;
    if (lines != (logged ? 1u : 0u)) {
        std::abort();
    }

    // What is written reads back as the same setout.
    const std::int32_t number = size == 0 ? 0 : data[0] % 80;
    if (!pantrix::WriteLastSetout(fuzz_file::Folder(), number)) {
        std::abort();
    }
    const pantrix::LastSetoutFile back = pantrix::ReadLastSetoutFile(fuzz_file::Folder());
    if (back.content != Content::Setout || back.setout != number) {
        std::abort();
    }
    return 0;
}
