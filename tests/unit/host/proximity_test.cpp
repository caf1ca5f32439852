/*
 * Checks the distance rule a refill has to pass: in a checked stage the player must be closer than
 * Range to a supply point or marked camp of that stage. A table of cases sets the globals the rule
 * reads and the simulated game's stage and position, then compares the answer and the logged
 * lines. Separate tests cover a NaN coordinate, the number of position reads, a player object that
 * moved, and whole refills in and out of reach. The fixture resets the shared globals before each
 * test, so nothing set in one carries over to the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "config/camp_list.h"
#include "console/report_texts.h"
#include "host/camp/supply_point_rule.h"
#include "host/play/refill.h"
#include "refill_fixture.h"
#include "watched_memory.h"

namespace {

using testing::ElementsAre;

struct ProximityCase {
    const char* name;
    bool limitRange;
    // Unsigned, so 0xFFFFFFFF stands for a stage of -1 and has to land outside the checked stages
    // 101 to 199.
    std::uint32_t stage;
    // Signed: zero and negative ranges are legal settings and refuse even a player standing on the
    // point, as a distance of 0 is not below 0 or -5.
    std::int32_t range;
    float x, y, z;
    const char* list;  // JSON text of the supply point list
    bool allowed;
    // Refused: the line after "Too far away from supply point".
    const char* hint = "";
    const char* camps = "null";  // JSON text of the marked camps
};

// The suite has no name generator, so gtest numbers the cases; this makes a failure show the
// case's name instead of the struct's raw bytes. It has to stay in the struct's namespace to be
// found.
void PrintTo(const ProximityCase& c, std::ostream* out) {
    *out << c.name;
}

class Proximity : public GameTest, public testing::WithParamInterface<ProximityCase> {};

TEST_P(Proximity, AllowsOnlyWithinRangeOfAPointOfTheStage) {
    const ProximityCase& c = GetParam();
    pantrix::g_settings.LimitRange = c.limitRange;
    pantrix::g_settings.Range = c.range;
    pantrix::g_supplyPointList = nlohmann::json::parse(c.list);
    pantrix::g_campList = nlohmann::json::parse(c.camps);
    game_.SetStage(c.stage);
    game_.SetPosition(c.x, c.y, c.z);

    // An EXPECT, so the log is still compared when the answer is wrong.
    EXPECT_EQ(pantrix::IsNearSupplyPoint(pantrix::report_text::kRefill), c.allowed);

    if (c.allowed) {
        EXPECT_THAT(testing_loader::Texts(), ElementsAre());
    } else {
        // A refusal logs exactly two lines in this order; the second gives the nearest distance or
        // says that no camp is listed.
        EXPECT_THAT(testing_loader::Texts(),
                    ElementsAre("[Pantrix] Too far away from supply point", c.hint));
    }
}

constexpr const char* kNone = "null";
// Seen from (10, 20, 30) the point is 530 - 30 = 500 units away on z, exactly the range. It
// refuses at both ends of the checked stages, 101 and 199, where an unchecked stage would be
// allowed.
constexpr const char* kFar = R"({"stg101Camp": [[10, 20, 530]], "stg199Camp": [[10, 20, 530]]})";

// Each axis is compared on its own and must be strictly below the range: (499, -499, 499) is
// allowed though its straight-line distance is about 864, while 600 on one axis is refused. The
// distance shown is the largest axis difference of the nearest point, rounded up: 811.2 beats 900
// and 2000 and prints as 812. Entries that are not at least three numbers are passed over, and a
// fourth number is ignored. A coordinate of 1e39 does not fit a float, so its point counts as not
// listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Proximity,
    testing::Values(
        ProximityCase{"LimitRangeOff", false, 150, 500, 0, 0, 0, kNone, true},
        ProximityCase{"Stage100NotChecked", true, 100, 500, 0, 0, 0, kNone, true},
        ProximityCase{"Stage200NotChecked", true, 200, 500, 0, 0, 0, kNone, true},
        ProximityCase{"StageBelowZeroWrapsOutOfTheRange", true, 0xFFFFFFFF, 500, 0, 0, 0, kNone,
                      true},
        ProximityCase{"Stage101Checked", true, 101, 500, 10, 20, 30, kFar, false,
                      "[Pantrix] Nearest camp of stage 101 is 500 units away (Range 500)"},
        ProximityCase{"Stage199Checked", true, 199, 500, 10, 20, 30, kFar, false,
                      "[Pantrix] Nearest camp of stage 199 is 500 units away (Range 500)"},
        ProximityCase{"DistanceEqualToRangeRefused", true, 101, 500, 10, 20, 30,
                      R"({"stg101Camp": [[10, 20, 530]]})", false,
                      "[Pantrix] Nearest camp of stage 101 is 500 units away (Range 500)"},
        ProximityCase{"HalfAUnitInsideAllowed", true, 101, 500, 10, 20, 30,
                      R"({"stg101Camp": [[10, 20, 529.5]]})", true},
        ProximityCase{"CubeNotSphere", true, 101, 500, 0, 0, 0,
                      R"({"stg101Camp": [[499, -499, 499]]})", true},
        ProximityCase{"NegativeCoordinates", true, 120, 500, 0, -300, 0,
                      R"({"stg120Camp": [[0, -300, 0]]})", true},
        ProximityCase{"FarOnOneAxis", true, 120, 500, 0, 600, 0, R"({"stg120Camp": [[0, 0, 0]]})",
                      false, "[Pantrix] Nearest camp of stage 120 is 600 units away (Range 500)"},
        ProximityCase{"SecondPointInReach", true, 101, 500, 0, 0, 0,
                      R"({"stg101Camp": [[5000, 0, 0], [0, 0, 100]]})", true},
        ProximityCase{"EmptyArray", true, 101, 500, 0, 0, 0, R"({"stg101Camp": []})", false,
                      "[Pantrix] Stage 101 has no camp listed: at a camp, camp here marks it"},
        ProximityCase{"OtherStageOnly", true, 102, 500, 0, 0, 0, R"({"stg101Camp": [[0, 0, 0]]})",
                      false,
                      "[Pantrix] Stage 102 has no camp listed: at a camp, camp here marks it"},
        ProximityCase{"RangeZero", true, 101, 0, 0, 0, 0, R"({"stg101Camp": [[0, 0, 0]]})", false,
                      "[Pantrix] Nearest camp of stage 101 is 0 units away (Range 0)"},
        ProximityCase{"RangeNegative", true, 101, -5, 0, 0, 0, R"({"stg101Camp": [[0, 0, 0]]})",
                      false, "[Pantrix] Nearest camp of stage 101 is 0 units away (Range -5)"},
        ProximityCase{"MissingList", true, 101, 500, 0, 0, 0, kNone, false,
                      "[Pantrix] Stage 101 has no camp listed: at a camp, camp here marks it"},
        ProximityCase{"MalformedPointsSkipped", true, 101, 500, 0, 0, 0,
                      R"({"stg101Camp": [[1, 2], "x", [0, "y", 0], [0, 0, 1, 9]]})", true},
        ProximityCase{"OnlyMalformedPoints", true, 101, 500, 0, 0, 0,
                      R"({"stg101Camp": [[1, 2], null]})", false,
                      "[Pantrix] Stage 101 has no camp listed: at a camp, camp here marks it"},
        ProximityCase{"ObjectMemberPoints", true, 101, 500, 0, 0, 0,
                      R"({"stg101Camp": {"b": [9000, 0, 0], "a": [0, 0, 0]}})", true},
        // The marked camps count as the list's own points do.
        ProximityCase{"MarkedCampInReach", true, 105, 500, 1250, 35.5f, -800, kNone, true, "",
                      R"({"stg105Camp": [[1250, 35.5, -800]]})"},
        ProximityCase{"MarkedCampOfAnotherStage", true, 105, 500, 0, 0, 0, kNone, false,
                      "[Pantrix] Stage 105 has no camp listed: at a camp, camp here marks it",
                      R"({"stg106Camp": [[0, 0, 0]]})"},
        ProximityCase{"NearestOfBothListsRoundedUp", true, 105, 500, 0, 0, 0,
                      R"({"stg105Camp": [[900, 0, 0]]})", false,
                      "[Pantrix] Nearest camp of stage 105 is 812 units away (Range 500)",
                      R"({"stg105Camp": [[0, 811.2, 0], [-2000, 0, 0]]})"},
        ProximityCase{"CoordinateBeyondFloatRangeNeverUsed", true, 105, 500, 0, 0, 0, kNone, false,
                      "[Pantrix] Stage 105 has no camp listed: at a camp, camp here marks it",
                      R"({"stg105Camp": [[1e39, 0, 0]]})"}));

// Comparisons with NaN are false, so a rule written as "refuse when the distance is at least the
// range" would let this position through. The other two axes match the point exactly, which leaves
// the NaN alone to decide.
TEST_F(GameTest, NaNPositionIsNeverInReach) {
    pantrix::g_supplyPointList = nlohmann::json::parse(R"({"stg101Camp": [[0, 0, 0]]})");
    game_.SetStage(101);
    game_.SetPosition(0, std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_FALSE(pantrix::IsNearSupplyPoint(pantrix::report_text::kRefill));
}

// The position is read afresh (x, y, z) for each point tried, and the first point in reach ends
// the search: beside the first of 50 points, one read of the position.
TEST_F(GameTest, TheFirstPointInReachEndsTheReads) {
    struct Case {
        const char* where;
        float x;
        bool allAtTheOrigin;
        // Three reads, one per axis, for each point tried: the 20th point costs 20 * 3 = 60 and
        // the last of the 50 costs 150.
        std::size_t reads;
    };
    for (const Case& c :
         {Case{"beside the first", 0, false, 3}, Case{"beside the 20th", 19000, false, 60},
          Case{"beside the last", 49000, false, 150}, Case{"beside all of them", 0, true, 3}}) {
        SCOPED_TRACE(c.where);
        nlohmann::json points = nlohmann::json::array();
        for (int k = 0; k < 50; ++k) {
            // The points lie 1000 apart, twice the range of 500, so a player standing on one is
            // out of reach of its neighbours. At x = 19000 the point with k = 18 is still 1000
            // away and k = 19 is the first hit.
            points.push_back({c.allAtTheOrigin ? 0 : k * 1000, 0, 0});
        }
        // The JSON library turns a list of string and value pairs into an object, so this is the
        // same shape as the parsed text in the other tests.
        pantrix::g_supplyPointList = {{"stg101Camp", points}};
        game_.SetStage(101);
        game_.SetPosition(c.x, 0, 0);
        // A new watcher for each case starts the read count from zero. It is installed after the
        // stage and position are set, and TearDown puts the default memory back.
        sim_game::WatchedMemory watched(game_.Image());
        pantrix::UseMemory(watched);

        EXPECT_TRUE(pantrix::IsNearSupplyPoint(pantrix::report_text::kRefill));
        EXPECT_EQ(watched.F32Reads().size(), c.reads);
    }
}

TEST_F(GameTest, PlayerObjectRecreatedSinceDetectionIsFollowed) {
    constexpr pantrix::Address object = 0x1D2'0B00'0080;
    ASSERT_TRUE(game_.Image().Map(object, 0x10000));
    game_.SetPlayerObject(object);
    // The new object needs its own link to the stage record, or the stage could not be read
    // through it.
    game_.Image().PokePointer(object + 0xEEC0, sim_game::kStageRecord);
    // The x coordinate of the new object, equal to the listed point's. The old object stays at 0,
    // which is 4000 units from that point and far outside the range.
    game_.Image().PokeF32(object + 0x160, 4000);
    game_.SetStage(101);
    game_.SetPosition(0, 0, 0);  // the old object's position
    pantrix::g_supplyPointList = nlohmann::json::parse(R"({"stg101Camp": [[4000, 0, 0]]})");

    EXPECT_TRUE(pantrix::IsNearSupplyPoint(
        pantrix::report_text::kRefill));  // only the new object's position is in reach
}

// Uses the fixture's default settings, under which the range is limited to 500, and setout 0,
// which SetUp selects.
TEST_F(GameTest, RefillInReachGoesAheadAndOutOfReachChangesNothing) {
    pantrix::g_supplyPointList = nlohmann::json::parse(R"({"stg101Camp": [[0, 0, 0]]})");
    game_.SetStage(101);
    game_.SetSetoutName(0, "Camp");
    game_.SetSetoutItem(0, 0, {7, 1});
    game_.SetStorage(0, {7, 5});

    // 600 units off on z: the refusal must come before anything is written, so the carried entry
    // is still empty.
    game_.SetPosition(0, 0, 600);
    pantrix::Refill();
    EXPECT_EQ(game_.Carried(0), sim_game::Item{});

    // Now 100 units off, so the same call goes through: one of item 7 is carried and storage drops
    // from 5 to 4.
    game_.SetPosition(0, 0, 100);
    pantrix::Refill();
    EXPECT_EQ(game_.Carried(0), (sim_game::Item{7, 1}));
    EXPECT_EQ(game_.Storage(0), (sim_game::Item{7, 4}));
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] Too far away from supply point",
                            "[Pantrix] Nearest camp of stage 101 is 600 units away (Range 500)",
                            "[Pantrix] Pantrix form Set0 [Camp]"));
    // The refused refill pauses just as the completed one does, hence two events.
    EXPECT_THAT(virtual_os::Events(), ElementsAre("pause 100", "pause 100"));
}

}  // namespace
