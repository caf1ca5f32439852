/*
 * Pins down how the loader reads its settings from text and builds the prefix of a log line. The
 * parsers take the text itself, with nullptr for an unset variable, so no test has to change the
 * process environment. Line joins a fresh prefix to a text, and the format tests count columns in
 * the result.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "log_format.h"

namespace {

TEST(StandInLoader, GameVersionComesFromTheEnvironmentEvenWhenEmpty) {
    EXPECT_STREQ(standin::GameVersionFrom(nullptr), "410918");
    EXPECT_STREQ(standin::GameVersionFrom(""), "");
    EXPECT_STREQ(standin::GameVersionFrom("4109180"), "4109180");
}

// The whole text must be a number: "2x" gives 0, not 2. One past INT32_MAX also gives 0 and is not
// clamped.
TEST(StandInLoader, MinLogLevelIsADecimalOrZero) {
    EXPECT_EQ(standin::MinLogLevelFrom(nullptr), 0);
    EXPECT_EQ(standin::MinLogLevelFrom("2"), 2);
    EXPECT_EQ(standin::MinLogLevelFrom("-1"), -1);
    EXPECT_EQ(standin::MinLogLevelFrom("2x"), 0);
    EXPECT_EQ(standin::MinLogLevelFrom(""), 0);
    EXPECT_EQ(standin::MinLogLevelFrom("-"), 0);
    EXPECT_EQ(standin::MinLogLevelFrom("+2"), 0);
    EXPECT_EQ(standin::MinLogLevelFrom("-2147483648"), INT32_MIN);
    EXPECT_EQ(standin::MinLogLevelFrom("2147483648"), 0) << "out of range";
    EXPECT_EQ(standin::MinLogLevelFrom("99999999999999999999"), 0) << "out of range";
}

TEST(StandInLoader, OnlyTheTextOneNullsTheVersion) {
    EXPECT_FALSE(standin::NullVersionFrom(nullptr));
    EXPECT_TRUE(standin::NullVersionFrom("1"));
    for (const char* other : {"", "0", "true", "1 ", "11"}) {
        EXPECT_FALSE(standin::NullVersionFrom(other)) << '"' << other << '"';
    }
}

// Unset and empty both mean No, yet the word "no" is refused. The match is exact, so a capital or
// a trailing blank is refused too.
TEST(StandInLoader, CallLoadIsKeepUnloadOrOffAndNothingElse) {
    using standin::CallLoad;
    const struct {
        const char* text;
        CallLoad mode;
    } cases[] = {
        {nullptr, CallLoad::No},      {"", CallLoad::No},          {"keep", CallLoad::Keep},
        {"unload", CallLoad::Unload}, {"Keep", CallLoad::Refused}, {"unload ", CallLoad::Refused},
        {"no", CallLoad::Refused},    {"free", CallLoad::Refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(standin::CallLoadFrom(c.text), c.mode) << (c.text ? c.text : "(unset)");
    }
}

std::int64_t NowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The prefix as the loader puts it before a line's text.
std::string Line(std::int32_t level, const std::string& text) {
    char prefix[standin::kLinePrefixSize];
    const std::size_t length = standin::FormatLinePrefix(prefix, NowMilliseconds(), level);
    // The returned length leaves out the closing nul, so it must equal the length read back from
    // the buffer as a C string.
    EXPECT_EQ(length, std::string(prefix).size());
    return std::string(prefix, length) + text;
}

TEST(StandInLoader, LineCarriesTimeLevelAndText) {
    const std::string line = Line(3, "Pantrix: Wrong version");
    // "YYYY-MM-DD hh:mm:ss.mmm [3] Pantrix: Wrong version"
    ASSERT_EQ(line.size(), 24u + 4u + 22u);
    // The stamp fills columns 0 to 22, which puts the blank before the level at column 23.
    EXPECT_EQ(line.substr(23), " [3] Pantrix: Wrong version");
    EXPECT_EQ(line[4], '-');
    EXPECT_EQ(line[19], '.');

    char prefix[standin::kLinePrefixSize];
    // This is 1700000000 whole seconds and 7 ms, so the fraction has to be padded to three digits.
    // The comparison starts at column 19 because the date and hour before it may depend on the
    // time zone.
    standin::FormatLinePrefix(prefix, 1'700'000'000'007, -2);
    EXPECT_EQ(std::string(prefix).substr(19), ".007 [-2] ") << "milliseconds, signed level";
}

TEST(StandInLoader, ALineWithoutTextKeepsTheBlankAfterTheLevel) {
    // Tests match "<stamp> [<level>] <text>" also when the text is empty.
    const std::string line = Line(5, "");
    ASSERT_EQ(line.size(), 24u + 4u);
    EXPECT_EQ(line.substr(23), " [5] ");
}

}  // namespace
