#include <gtest/gtest.h>

#include <chrono>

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

TEST(StandInLoader, LineCarriesTimeLevelAndText) {
    const std::string line =
        standin::FormatLogLine(std::chrono::system_clock::now(), 3, "Pantrix: Wrong version");
    // "YYYY-MM-DD hh:mm:ss.mmm [3] Pantrix: Wrong version"
    ASSERT_EQ(line.size(), 24u + 4u + 22u);
    EXPECT_EQ(line.substr(23), " [3] Pantrix: Wrong version");
    EXPECT_EQ(line[4], '-');
    EXPECT_EQ(line[19], '.');
}

}  // namespace
