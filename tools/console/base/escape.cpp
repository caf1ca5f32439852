#include "base/escape.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace pantrix::tool {

namespace {

void AppendHex(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

struct CodeRange {
    char32_t first;
    char32_t last;
};

// Characters that show as nothing (or not at all where they stand) yet change what is seen: a
// setout name holding U+202E shows the rest of its line reversed, a zero-width space makes two
// names that look the same differ, tag characters carry hidden text. In code point order.
constexpr CodeRange kInvisible[] = {
    {0x00AD, 0x00AD},    // soft hyphen
    {0x034F, 0x034F},    // combining grapheme joiner
    {0x061C, 0x061C},    // Arabic letter mark
    {0x115F, 0x1160},    // Hangul fillers
    {0x17B4, 0x17B5},    // Khmer inherent vowels
    {0x180E, 0x180E},    // Mongolian vowel separator
    {0x200B, 0x200F},    // zero-width space, non-joiner, joiner; left-to-right, right-to-left mark
    {0x2028, 0x202E},    // line and paragraph separators; bidirectional embeddings and overrides
    {0x2060, 0x206F},    // word joiner, invisible operators, bidirectional isolates, deprecated
    {0x3164, 0x3164},    // Hangul filler
    {0xFE00, 0xFE0F},    // variation selectors
    {0xFEFF, 0xFEFF},    // byte order mark (zero-width no-break space)
    {0xFFA0, 0xFFA0},    // halfwidth Hangul filler
    {0xFFF9, 0xFFFB},    // interlinear annotation
    {0x1BCA0, 0x1BCA3},  // shorthand format controls
    {0x1D173, 0x1D17A},  // musical format controls
    {0xE0000, 0xE007F},  // tags
    {0xE0100, 0xE01EF},  // variation selectors supplement
};

bool IsInvisible(char32_t code) {
    const auto after = std::upper_bound(
        std::begin(kInvisible), std::end(kInvisible), code,
        [](char32_t value, const CodeRange& range) { return value < range.first; });
    return after != std::begin(kInvisible) && code <= std::prev(after)->last;
}

// The code point of a well-formed sequence of `length` bytes.
char32_t Decode(std::string_view sequence, std::size_t length) {
    const auto at = [&sequence](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = at(0) & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (at(i) & 0x3F);
    }
    return code;
}

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when there is none.
std::size_t SequenceLength(std::string_view text) {
    const auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char low = 0x80;  // the allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;  // overlong below
        } else if (lead == 0xED) {
            high = 0x9F;  // surrogates above
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;  // beyond U+10FFFF above
        }
    } else {
        return 0;
    }
    if (text.size() < length || at(1) < low || at(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(at(i))) {
            return 0;
        }
    }
    return length;
}

// What a terminal could act on, or what shows as nothing yet changes what is seen. C1 controls
// (U+0080 to U+009F) are C2 80 to C2 9F in UTF-8; some terminals act on them.
bool IsUnsafe(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || IsInvisible(code);
}

void AppendJsonEscape(std::string& out, char32_t code) {
    const auto unit = [&out](char32_t value) {
        static constexpr char kDigits[] = "0123456789abcdef";
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += kDigits[(value >> shift) & 0xF];
        }
    };
    if (code > 0xFFFF) {
        code -= 0x10000;
        unit(0xD800 + (code >> 10));
        unit(0xDC00 + (code & 0x3FF));
    } else {
        unit(code);
    }
}

enum class Form {
    Text,     // "\xNN" per byte, backslash doubled
    Unsafe,   // "\xNN" per byte, backslash kept
    JsonLine  // "\uXXXX" in strings, blanks between values
};

std::string Escape(std::string_view text, Form form) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text[0]);
        const std::size_t length = SequenceLength(text);
        if (length == 0) {
            if (form == Form::JsonLine) {
                out += "\\ufffd";
            } else {
                AppendHex(out, lead);
            }
            text.remove_prefix(1);
            continue;
        }
        const char32_t code = Decode(text, length);
        if (!IsUnsafe(code)) {
            if (code == '\\' && form == Form::Text) {
                out += "\\\\";
            } else {
                out.append(text.substr(0, length));
            }
        } else if (form == Form::JsonLine) {
            // In valid JSON, raw control characters can only be blanks between values; anything
            // else unsafe is in a string, where an escape stands for the same character.
            if (code < 0x20) {
                out += ' ';
            } else {
                AppendJsonEscape(out, code);
            }
        } else {
            for (std::size_t i = 0; i < length; ++i) {
                AppendHex(out, static_cast<unsigned char>(text[i]));
            }
        }
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace

std::string EscapeText(std::string_view text) {
    return Escape(text, Form::Text);
}

std::string EscapeUnsafe(std::string_view text) {
    return Escape(text, Form::Unsafe);
}

std::string EscapeJsonLine(std::string_view json) {
    return Escape(json, Form::JsonLine);
}

}  // namespace pantrix::tool
