/*
 * Checks how one piece of the plug-in's stream becomes a line for people through DisplayLine or a
 * JSON object through JsonLine, with KindOf and KindName naming its kind and LocalTimeText giving
 * the time. Text is escaped on both ways out, and colour is added only when DisplayLine is asked
 * for it.
 */
#include "terminal/report_format.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>
#include <string>

namespace pantrix::tool {
namespace {

struct KindCase {
    Piece piece;
    const char* kind;
    const char* colour;  // escape sequence expected on a terminal, or "" for none
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.kind;
}

const KindCase kKindCases[] = {
    {{true, "[Pantrix] Pantrix form Set5 [Hunting]"}, "result", "\x1b[32m"},
    {{true, "[Pantrix] setout is empty"}, "empty", "\x1b[33m"},
    {{true, "[Pantrix] Too far away from supply point"}, "too-far", "\x1b[33m"},
    {{true, "[Pantrix] [Console] Reoload Plugin"}, "reload", ""},
    {{true, "[Pantrix] something new"}, "other", ""},
    {{false, "junk"}, "stray", ""},
};

class KindTest : public testing::TestWithParam<KindCase> {};

TEST_P(KindTest, KindAndColour) {
    const KindCase& c = GetParam();
    EXPECT_EQ(KindName(KindOf(c.piece)), c.kind);
    const std::string coloured = DisplayLine(c.piece, "12:00:00.000", true);
    const std::string plain = DisplayLine(c.piece, "12:00:00.000", false);
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    if (*c.colour != '\0') {
        EXPECT_EQ(coloured, "[12:00:00.000] " + std::string(c.colour) + c.piece.text + "\x1b[0m");
    } else {
        // A kind without a colour must not get the reset sequence either, so both lines are
        // identical.
        EXPECT_EQ(coloured, plain);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindTest, testing::ValuesIn(kKindCases));

TEST(ReportFormatTest, DisplayEscapesAndMarksStrayBytes) {
    EXPECT_EQ(DisplayLine({true, "[Pantrix] Pantrix form Set1 [\x1b[31mred]"}, "t", false),
              "[t] [Pantrix] Pantrix form Set1 [\\x1B[31mred]");
    EXPECT_EQ(DisplayLine({false, "\r\nGET"}, "t", false),
              "[t] (bytes outside a report) \\x0D\\x0AGET");
}

TEST(ReportFormatTest, JsonLineIsOneValidObjectEvenForInvalidText) {
    // An array keeps its length: sizeof minus the terminator includes the embedded zero byte,
    // where a string built from a pointer would end and lose the closing bracket.
    constexpr char kName[] = "[Pantrix] Pantrix form Set2 [\xff\"\n\0]";
    const std::string line =
        JsonLine({true, std::string(kName, sizeof kName - 1)}, "2024-05-01 12:00:00.000");
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const nlohmann::json object = nlohmann::json::parse(line);
    EXPECT_EQ(object["time"], "2024-05-01 12:00:00.000");
    // Escaping comes before the JSON encoding, so parsing gives back a visible \xFF and \x0A,
    // while the quote returns plain.
    EXPECT_EQ(object["text"], "[Pantrix] Pantrix form Set2 [\\xFF\"\\x0A\\x00]");
    EXPECT_EQ(object["kind"], "result");
    EXPECT_TRUE(line.starts_with("{\"time\":"));
}

TEST(ReportFormatTest, LocalTimeHasMilliseconds) {
    // 1234567 ms is 1234 s and 567 ms. The time zone shifts the rest, so only the ending and the
    // lengths are fixed: 12 for the time, and 10 + 1 + 12 = 23 with the date.
    const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1234567));
    const std::string time = LocalTimeText(when, false);
    EXPECT_EQ(time.size(), 12U);
    EXPECT_TRUE(time.ends_with(".567")) << time;
    EXPECT_EQ(LocalTimeText(when, true).size(), 23U);
}

}  // namespace
}  // namespace pantrix::tool
