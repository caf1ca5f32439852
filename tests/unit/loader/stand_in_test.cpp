#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "log_format.h"

namespace {

TEST(StandInLoader, GameVersionComesFromTheEnvironmentEvenWhenEmpty) {
    EXPECT_EQ(standin::GameVersionFrom(nullptr), "410918");
    EXPECT_EQ(standin::GameVersionFrom(""), "");
    EXPECT_EQ(standin::GameVersionFrom("4109180"), "4109180");
}

TEST(StandInLoader, MinLogLevelIsADecimalOrZero) {
    EXPECT_EQ(standin::MinLogLevelFrom(nullptr), 0);
    EXPECT_EQ(standin::MinLogLevelFrom("2"), 2);
    EXPECT_EQ(standin::MinLogLevelFrom("-1"), -1);
    EXPECT_EQ(standin::MinLogLevelFrom("2x"), 0);
    EXPECT_EQ(standin::MinLogLevelFrom(""), 0);
}

TEST(StandInLoader, OnlyTheTextOneNullsTheVersion) {
    EXPECT_FALSE(standin::NullVersionFrom(nullptr));
    EXPECT_TRUE(standin::NullVersionFrom("1"));
    for (const char* other : {"", "0", "true", "1 ", "11"}) {
        EXPECT_FALSE(standin::NullVersionFrom(other)) << '"' << other << '"';
    }
}

TEST(StandInLoader, CallLoadIsKeepUnloadOrOffAndNothingElse) {
    using standin::CallLoad;
    const struct {
        const char* text;
        std::optional<CallLoad> mode;
    } cases[] = {
        {nullptr, CallLoad::No},      {"", CallLoad::No},     {"keep", CallLoad::Keep},
        {"unload", CallLoad::Unload}, {"Keep", std::nullopt}, {"unload ", std::nullopt},
        {"no", std::nullopt},         {"free", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(standin::CallLoadFrom(c.text), c.mode) << (c.text ? c.text : "(unset)");
    }
}

TEST(StandInLoader, LineCarriesTimeLevelAndText) {
    const std::string line =
        standin::FormatLogLine(std::chrono::system_clock::now(), 3, "Pantrix: Wrong version");
    // "YYYY-MM-DD hh:mm:ss.mmm [3] Pantrix: Wrong version"
    ASSERT_EQ(line.size(), 24u + 4u + 22u);
    EXPECT_EQ(line.substr(23), " [3] Pantrix: Wrong version");
    EXPECT_EQ(line[4], '-');
    EXPECT_EQ(line[19], '.');
}

TEST(StandInLoader, ALineWithoutTextKeepsTheBlankAfterTheLevel) {
    // Tests match "<stamp> [<level>] <text>" also when the text is empty.
    const std::string line = standin::FormatLogLine(std::chrono::system_clock::now(), 5, "");
    ASSERT_EQ(line.size(), 24u + 4u);
    EXPECT_EQ(line.substr(23), " [5] ");
}

}  // namespace
