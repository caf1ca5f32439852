#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "plugin/load.h"
#include "recording_loader.h"
#include "virtual_os.h"

namespace {

using testing::ElementsAre;

struct GateCase {
    const char* version;
    bool matches;
};

void PrintTo(const GateCase& c, std::ostream* out) {
    *out << '"' << c.version << '"';
}

class VersionGate : public testing::TestWithParam<GateCase> {};

TEST_P(VersionGate, MatchesOnlyTheExactText) {
    EXPECT_EQ(pantrix::VersionMatches(GetParam().version), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Texts, VersionGate,
                         testing::Values(GateCase{"410918", true}, GateCase{"4109180", false},
                                         GateCase{"410918 ", false}, GateCase{" 410918", false},
                                         GateCase{"41091", false}, GateCase{"", false},
                                         GateCase{"410919", false}));

// Load starts at most one worker per process, so these run in order within one test.
TEST(Load, MismatchesLogAtLevel3AndStartNothingThenOneMatchStartsOneWorker) {
    testing_loader::Reset();
    virtual_os::Reset();
    virtual_os::SetModuleBase(0);  // the worker, once started, stops at once

    for (const char* version : {"4109180", "410918 ", "41091", ""}) {
        testing_loader::ClearLines();
        testing_loader::SetMinLogLevel(loader::Error);
        testing_loader::SetGameVersion(version);
        EXPECT_FALSE(Load());
        ASSERT_EQ(testing_loader::Lines().size(), 1u) << version;
        EXPECT_EQ(testing_loader::Lines()[0].level, loader::Error);
        EXPECT_EQ(testing_loader::Lines()[0].text, "Pantrix: Wrong version");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(virtual_os::ModuleBaseQueries(), 0) << "a worker started on a mismatch";
    EXPECT_TRUE(virtual_os::Events().empty()) << "code page changed on a mismatch";

    // A match below the threshold writes nothing, yet starts the worker.
    testing_loader::ClearLines();
    testing_loader::SetMinLogLevel(loader::Warn);
    testing_loader::SetGameVersion("410918");
    EXPECT_FALSE(Load());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(virtual_os::ModuleBaseQueries(), 1) << "no worker started";
    EXPECT_TRUE(testing_loader::Lines().empty());

    // A second run passes the gate but starts no second worker and logs nothing.
    testing_loader::SetMinLogLevel(loader::Debug);
    EXPECT_FALSE(Load());
    EXPECT_TRUE(testing_loader::Lines().empty());
    EXPECT_THAT(virtual_os::Events(), ElementsAre("console utf8", "pin module"));
}

}  // namespace
