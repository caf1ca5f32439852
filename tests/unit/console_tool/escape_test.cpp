#include "escape.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pantrix::tool {
namespace {

struct EscapeCase {
    const char* name;
    std::string text;
    std::string shown;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.name;
}

const EscapeCase kEscapeCases[] = {
    {"plain_ascii", "[Pantrix] Pantrix form Set5 [Hunting]",
     "[Pantrix] Pantrix form Set5 [Hunting]"},
    {"utf8_kept", "Set3 [J\xC3\xA4ger \xE6\x94\xBB\xE7\x95\xA5 \xF0\x9F\x90\x89]",
     "Set3 [J\xC3\xA4ger \xE6\x94\xBB\xE7\x95\xA5 \xF0\x9F\x90\x89]"},
    {"esc_sequence_clear_screen", "a\x1b[2J\x1b]0;title\x07z", "a\\x1B[2J\\x1B]0;title\\x07z"},
    {"nul", std::string("a\0b", 3), "a\\x00b"},
    {"cr_lf_tab", "line\r\nnext\tcol", "line\\x0D\\x0Anext\\x09col"},
    {"del", "a\x7f", "a\\x7F"},
    {"c1_csi",
     "a\xC2\x9B"
     "2J",
     "a\\xC2\\x9B2J"},
    {"nbsp_after_c1_range_kept", "a\xC2\xA0z", "a\xC2\xA0z"},
    {"backslash_doubled", "C:\\x41", "C:\\\\x41"},
    {"invalid_lone_byte", "a\xFFz", "a\\xFFz"},
    {"lone_continuation", "a\x80z", "a\\x80z"},
    {"truncated_sequence_at_end", "a\xE6\x94", "a\\xE6\\x94"},
    {"truncated_sequence_inside", "a\xE6\x94z", "a\\xE6\\x94z"},
    {"overlong_slash", "\xC0\xAF", "\\xC0\\xAF"},
    {"overlong_three_bytes", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
    {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
    {"beyond_unicode", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    {"latin1_name", "J\xE4ger", "J\\xE4ger"},
    {"empty", "", ""},
};

class EscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, ShowsOnlySafeText) {
    const EscapeCase& c = GetParam();
    const std::string shown = EscapeText(c.text);
    EXPECT_EQ(shown, c.shown);
    for (char ch : shown) {
        const auto byte = static_cast<unsigned char>(ch);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "control byte " << int{byte} << " left";
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, EscapeTest, testing::ValuesIn(kEscapeCases));

}  // namespace
}  // namespace pantrix::tool
