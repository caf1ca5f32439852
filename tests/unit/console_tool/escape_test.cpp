/*
 * Runs tables of input and expected output through three escaping functions: EscapeText, which
 * also doubles backslashes, EscapeUnsafe, which leaves them alone, and EscapeJsonLine, which works
 * on a whole JSON line. Each table feeds one parameterized fixture, whose tests run once per row.
 * Beyond the exact strings, the tests tie the functions together: EscapeUnsafe serves as the check
 * that the output of the other two has nothing left to escape.
 */
#include "base/escape.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>
#include <string>

namespace pantrix::tool {
namespace {

// All three tables share this row type, so shown is the expected result of whichever function the
// suite calls.
struct EscapeCase {
    const char* name;
    // Holds arbitrary bytes. The nul row passes an explicit length of 3, since a string built from
    // the bare literal would stop at the zero byte.
    std::string text;
    std::string shown;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name for a
// failed case instead of the raw bytes of the struct.
void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.name;
}

// A sequence either passes through byte for byte or has each of its bytes written as \x and two
// upper-case hex digits: U+202E is E2 80 AE in UTF-8 and is expected as the twelve visible
// characters \xE2\x80\xAE. Some literals are split after an escape, as between \x9B and 2J,
// because a C++ hex escape takes every hex digit that follows and would swallow the 2.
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
    // Bidirectional controls, each of them: U+202E would show the rest of a line reversed.
    {"lre_202a", "a\xE2\x80\xAAz", "a\\xE2\\x80\\xAAz"},
    {"rle_202b", "a\xE2\x80\xABz", "a\\xE2\\x80\\xABz"},
    {"pdf_202c", "a\xE2\x80\xACz", "a\\xE2\\x80\\xACz"},
    {"lro_202d", "a\xE2\x80\xADz", "a\\xE2\\x80\\xADz"},
    {"rlo_202e_reversed_name",
     "Set3 [\xE2\x80\xAE"
     "etaeper]",
     "Set3 [\\xE2\\x80\\xAEetaeper]"},
    {"lri_2066", "a\xE2\x81\xA6z", "a\\xE2\\x81\\xA6z"},
    {"rli_2067", "a\xE2\x81\xA7z", "a\\xE2\\x81\\xA7z"},
    {"fsi_2068", "a\xE2\x81\xA8z", "a\\xE2\\x81\\xA8z"},
    {"pdi_2069", "a\xE2\x81\xA9z", "a\\xE2\\x81\\xA9z"},
    {"lrm_200e", "a\xE2\x80\x8Ez", "a\\xE2\\x80\\x8Ez"},
    {"rlm_200f", "a\xE2\x80\x8Fz", "a\\xE2\\x80\\x8Fz"},
    {"arabic_letter_mark_061c", "a\xD8\x9Cz", "a\\xD8\\x9Cz"},
    // Other invisible format characters.
    {"zero_width_space_200b", "a\xE2\x80\x8Bz", "a\\xE2\\x80\\x8Bz"},
    {"zero_width_non_joiner_200c", "a\xE2\x80\x8Cz", "a\\xE2\\x80\\x8Cz"},
    {"zero_width_joiner_200d", "a\xE2\x80\x8Dz", "a\\xE2\\x80\\x8Dz"},
    {"line_separator_2028", "a\xE2\x80\xA8z", "a\\xE2\\x80\\xA8z"},
    {"word_joiner_2060", "a\xE2\x81\xA0z", "a\\xE2\\x81\\xA0z"},
    {"invisible_plus_2064", "a\xE2\x81\xA4z", "a\\xE2\\x81\\xA4z"},
    {"deprecated_format_206f", "a\xE2\x81\xAFz", "a\\xE2\\x81\\xAFz"},
    {"byte_order_mark_feff", "\xEF\xBB\xBFSet1", "\\xEF\\xBB\\xBFSet1"},
    {"soft_hyphen_00ad", "a\xC2\xADz", "a\\xC2\\xADz"},
    {"combining_grapheme_joiner_034f", "a\xCD\x8Fz", "a\\xCD\\x8Fz"},
    {"hangul_filler_3164", "\xE3\x85\xA4", "\\xE3\\x85\\xA4"},
    {"interlinear_annotation_fff9", "a\xEF\xBF\xB9z", "a\\xEF\\xBF\\xB9z"},
    {"tag_letter_e0041", "a\xF3\xA0\x81\x81z", "a\\xF3\\xA0\\x81\\x81z"},
    {"tag_cancel_e007f", "a\xF3\xA0\x81\xBFz", "a\\xF3\\xA0\\x81\\xBFz"},
    // Variation selectors: they change how the character before them looks.
    {"variation_selector_fe00", "a\xEF\xB8\x80z", "a\\xEF\\xB8\\x80z"},
    {"emoji_variation_selector_fe0f", "\xE2\x9D\xA4\xEF\xB8\x8F", "\xE2\x9D\xA4\\xEF\\xB8\\x8F"},
    {"ideographic_variation_selector_e0100", "\xE8\x91\x9B\xF3\xA0\x84\x80",
     "\xE8\x91\x9B\\xF3\\xA0\\x84\\x80"},
    {"variation_selector_e01ef", "a\xF3\xA0\x87\xAFz", "a\\xF3\\xA0\\x87\\xAFz"},
    // Visible neighbours of those ranges, and visible text that must stay as it is.
    {"hair_space_200a_kept", "a\xE2\x80\x8Az", "a\xE2\x80\x8Az"},
    {"hyphenation_point_2027_kept", "a\xE2\x80\xA7z", "a\xE2\x80\xA7z"},
    {"narrow_no_break_space_202f_kept", "a\xE2\x80\xAFz", "a\xE2\x80\xAFz"},
    {"superscript_zero_2070_kept", "a\xE2\x81\xB0z", "a\xE2\x81\xB0z"},
    {"registered_sign_00ae_kept", "a\xC2\xAEz", "a\xC2\xAEz"},
    {"japanese_kept", "\xE7\x8B\xA9\xE7\x8C\x9F\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88",
     "\xE7\x8B\xA9\xE7\x8C\x9F\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88"},
    {"accented_kept", "H\xC3\xA9ro\xC3\xAFne \xC3\x91o\xC3\xB1o \xC5\xA0koda",
     "H\xC3\xA9ro\xC3\xAFne \xC3\x91o\xC3\xB1o \xC5\xA0koda"},
    {"arabic_kept", "\xD8\xB3\xD9\x84\xD8\xA7\xD8\xAD", "\xD8\xB3\xD9\x84\xD8\xA7\xD8\xAD"},
    {"vertical_comma_fe10_kept", "a\xEF\xB8\x90z", "a\xEF\xB8\x90z"},
};

class EscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, ShowsOnlySafeText) {
    const EscapeCase& c = GetParam();
    const std::string shown = EscapeText(c.text);
    EXPECT_EQ(shown, c.shown);
    // Checked apart from the expected string, so a control byte put into shown by mistake still
    // fails. Bytes from 0x80 up pass, as kept UTF-8 text consists of them.
    for (char ch : shown) {
        // Where char is signed, the lead byte 0xC3 would be negative and fail the comparison with
        // 0x20; the cast makes it 195.
        const auto byte = static_cast<unsigned char>(ch);
        // int{byte} prints the value, such as 27; an unsigned char would be streamed as the raw
        // control character.
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "control byte " << int{byte} << " left";
    }
}

// What "send" shows of a console's answer, which a real console has escaped already.
TEST_P(EscapeTest, AlreadyEscapedTextIsShownUnchanged) {
    // C:\x41 becomes C:\\x41 here, and EscapeUnsafe has to hand that back as it is. If it doubled
    // backslashes too, text escaped at both ends would grow with each pass.
    const std::string escaped = EscapeText(GetParam().text);
    EXPECT_EQ(EscapeUnsafe(escaped), escaped);
}

INSTANTIATE_TEST_SUITE_P(Texts, EscapeTest, testing::ValuesIn(kEscapeCases));

// An answer from something else on the port: made safe, its backslashes left alone.
const EscapeCase kUnsafeCases[] = {
    {"fake_sent_line", "pantrix set 5\nSent: pantrix set 6",
     "pantrix set 5\\x0ASent: pantrix set 6"},
    {"terminal_title", "a\x1b]0;owned\x07z", "a\\x1B]0;owned\\x07z"},
    {"c1_csi",
     "a\xC2\x9B"
     "2J",
     "a\\xC2\\x9B2J"},
    {"reversing_control", "a\xE2\x80\xAEz", "a\\xE2\\x80\\xAEz"},
    {"invalid_utf8", "a\xFFz", "a\\xFFz"},
    {"backslash_kept", "C:\\x41", "C:\\x41"},
    {"utf8_kept", "J\xC3\xA4ger \xE6\x94\xBB", "J\xC3\xA4ger \xE6\x94\xBB"},
};

// Needs its own fixture, because each TEST_P runs on every row instantiated for its fixture, and
// backslash_kept contradicts the doubling that EscapeTest expects.
class EscapeUnsafeTest : public testing::TestWithParam<EscapeCase> {};

// In fake_sent_line the newline comes out as \x0A, so an answer cannot begin a line of its own
// that looks like the console's "Sent: ".
TEST_P(EscapeUnsafeTest, ShowsOnlySafeText) {
    EXPECT_EQ(EscapeUnsafe(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Texts, EscapeUnsafeTest, testing::ValuesIn(kUnsafeCases));

// What "send --json" prints: a JSON line made safe to show, still the same JSON.
const EscapeCase kJsonLineCases[] = {
    {"console_answer_unchanged", R"({"ok":true,"sent":"pantrix set 5"})",
     R"({"ok":true,"sent":"pantrix set 5"})"},
    {"escaped_report_unchanged",
     "{\"time\":\"2024-05-01 20:16:10.611\",\"text\":\"Set1 [J\xC3\xA4ger \\\\x1B]\"}",
     "{\"time\":\"2024-05-01 20:16:10.611\",\"text\":\"Set1 [J\xC3\xA4ger \\\\x1B]\"}"},
    {"json_escapes_unchanged", R"({"text":"a\u001b\u202e\"b"})", R"({"text":"a\u001b\u202e\"b"})"},
    {"reversing_control", "{\"text\":\"a\xE2\x80\xAEz\"}", R"({"text":"a\u202ez"})"},
    {"c1_and_del", "{\"text\":\"a\xC2\x9B\x7Fz\"}", R"({"text":"a\u009b\u007fz"})"},
    {"tag_as_surrogate_pair", "{\"text\":\"a\xF3\xA0\x81\x81z\"}", R"({"text":"a\udb40\udc41z"})"},
    {"control_blanks_between_values", "{\"ok\":false,\r\"error\":\"x\"}\t",
     R"({"ok":false, "error":"x"} )"},
};

class EscapeJsonLineTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeJsonLineTest, ShowsOnlySafeTextWithTheSameMeaning) {
    const EscapeCase& c = GetParam();
    const std::string shown = EscapeJsonLine(c.text);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(nlohmann::json::parse(shown), nlohmann::json::parse(c.text));
    EXPECT_EQ(EscapeUnsafe(shown), shown) << "something unsafe left";
}

INSTANTIATE_TEST_SUITE_P(Lines, EscapeJsonLineTest, testing::ValuesIn(kJsonLineCases));

}  // namespace
}  // namespace pantrix::tool
