/*
 * Logs through the plugin's own calls and reads back what the recording loader kept, once for how
 * the parts of a line are joined and once for the threshold that decides whether a line is
 * written. Both tests call Reset before they log, because they expect exact line counts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "log/log.h"
#include "recording_loader.h"

namespace {

TEST(Log, InsertsEveryKindOfPartInOrder) {
    testing_loader::Reset();
    // 4000000000 is above the largest int32_t, 2147483647, so a signed conversion on the way would
    // show as a negative number.
    pantrix::LogInfo("[Pantrix] NotEnough ", std::uint32_t{4000000000u}, " c ", std::int32_t{-4});
    pantrix::LogInfo(std::string("text with\0nul", 13));
    const auto lines = testing_loader::Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, loader::Info);
    EXPECT_EQ(lines[0].text, "[Pantrix] NotEnough 4000000000 c -4");
    EXPECT_EQ(lines[1].text, std::string("text with\0nul", 13)) << "strings go in by length";
}

struct ThresholdCase {
    loader::LogLevel threshold;
    loader::LogLevel level;
    bool written;
};

void PrintTo(const ThresholdCase& c, std::ostream* out) {
    *out << "threshold " << c.threshold << " level " << c.level;
}

class LogThreshold : public testing::TestWithParam<ThresholdCase> {};

TEST_P(LogThreshold, APartIsInsertedOnlyAtOrAboveTheThreshold) {
    testing_loader::Reset();
    testing_loader::SetMinLogLevel(GetParam().threshold);
    pantrix::Log(GetParam().level, "a", "b");
    EXPECT_EQ(testing_loader::Lines().size(), GetParam().written ? 1u : 0u);
}

// A level equal to the threshold is written; the threshold 4 lies above Error, so it silences even
// errors.
INSTANTIATE_TEST_SUITE_P(Levels, LogThreshold,
                         testing::Values(ThresholdCase{loader::Debug, loader::Info, true},
                                         ThresholdCase{loader::Info, loader::Info, true},
                                         ThresholdCase{loader::Warn, loader::Info, false},
                                         ThresholdCase{loader::Error, loader::Error, true},
                                         ThresholdCase{static_cast<loader::LogLevel>(4),
                                                       loader::Error, false}));

}  // namespace
