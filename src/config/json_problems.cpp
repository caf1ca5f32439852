/*
 * Words JSON values and parser errors for log lines, and checks a stream for text left behind its
 * first value. Error text loses its prefix, is then shortened and last goes through PlainAscii,
 * which the chord parsers also use for the parts they quote. Nothing here logs or keeps state;
 * callers put the returned strings into their own messages.
 */
#include "config/json_problems.h"

#include <cstddef>

namespace pantrix {

std::string DescribeJsonValue(const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
        case Type::null:
            return "null";
        case Type::object:
            return "an object";
        case Type::array:
            return "an array";
        case Type::string:
            return "a string";
        case Type::boolean:
            return value.get<bool>() ? "true" : "false";
        case Type::number_integer:
        case Type::number_unsigned:
        case Type::number_float:
            return "the number " + value.dump();
        default:
            return "not a JSON value";
    }
}

std::string DescribeJsonError(const nlohmann::json::exception& error) {
    // The message quotes the token it stopped at, which can be a whole unterminated string.
    constexpr std::size_t kMaxLength = 200;
    std::string text = error.what();
    if (!text.empty() && text.front() == '[') {
        const std::size_t end = text.find("] ");
        if (end != std::string::npos) {
            text.erase(0, end + 2);
        }
    }
    // Shortened before the escaping, so the cut cannot split a <0xNN>; as each escaped byte grows
    // to six characters, the result can still be longer than 200.
    if (text.size() > kMaxLength) {
        text.resize(kMaxLength);
        text += "...";
    }
    // The quoted token is the file's raw bytes.
    return PlainAscii(text);
}

bool TextAfterValue(std::istream& stream, std::string_view bytes) {
    const std::streampos end = stream.tellg();
    if (end == std::streampos(-1)) {
        return false;  // at the end
    }
    const auto at = static_cast<std::size_t>(static_cast<std::streamoff>(end));
    return at < bytes.size() && bytes.find_first_not_of(" \t\r\n", at) != std::string_view::npos;
}

std::string PlainAscii(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string plain;
    for (const char c : text) {
        // Unsigned, since a plain char may be negative and would index kDigits out of range: 0xE9
        // gives digits 14 and 9, "<0xE9>".
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            plain += c;
        } else {
            plain += "<0x";
            plain += kDigits[byte >> 4];
            plain += kDigits[byte & 0xF];
            plain += '>';
        }
    }
    return plain;
}

}  // namespace pantrix
