/*
 * Checks the supply point list of StageCoordList.json in two layers. The lookup tests hand parsed
 * JSON straight to SupplyPointsForStage and need no file; the load tests write the file and go
 * through LoadConfigurationFrom into g_supplyPointList. A missing or unusable file keeps the
 * earlier list, where the settings would go back to defaults, so most load tests first load a
 * known list and clear the recorded lines.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/settings.h"
#include "config/supply_points.h"
#include "plugins_folder.h"
#include "recording_loader.h"

namespace {

using nlohmann::json;
using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::StartsWith;

using Point = std::array<float, 3>;

// Turns the points into arrays, which compare with == and print readably in a failure. The floats
// are compared exactly, and so is the order of the points.
std::vector<Point> Points(const json& list, std::uint32_t stage) {
    std::vector<Point> points;
    for (const pantrix::SupplyPoint& p : pantrix::SupplyPointsForStage(list, stage)) {
        points.push_back({p.x, p.y, p.z});
    }
    return points;
}

struct LookupCase {
    const char* name;
    const char* list;
    std::uint32_t stage;
    std::vector<Point> expected;
};

void PrintTo(const LookupCase& c, std::ostream* out) {
    *out << c.name;
}

class SupplyPointLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(SupplyPointLookup, GivesThePointsInOrder) {
    // Each list in the table has to be valid JSON, since parse throws on anything else. The wrong
    // shapes tested here are well-formed values of the wrong type.
    const json list = json::parse(GetParam().list);
    EXPECT_EQ(Points(list, GetParam().stage), GetParam().expected);
}

// Stage 101 is looked up as "stg101Camp", without leading zeros. A point needs three numbers at
// the front and what follows is not looked at: [1, 2, 3, 4] gives 1, 2, 3, and [7, 8, 9, "x"] is
// good too. A boolean is no number here, unlike in the settings, so [true, 1, 1] is skipped. In
// SinglePrecision, 16777217 is 2^24 + 1, which a float cannot hold, so it becomes 16777216.
INSTANTIATE_TEST_SUITE_P(
    Lists, SupplyPointLookup,
    testing::Values(
        LookupCase{"ArrayInOrder",
                   R"({"stg101Camp": [[-1520.0, 32.5, 870.25], [2045, -10, -3310.5]],
                       "stg102Camp": [[410.0, 0.0, 15.0]]})",
                   101,
                   {{-1520.0f, 32.5f, 870.25f}, {2045.0f, -10.0f, -3310.5f}}},
        LookupCase{"OtherStageNotMixedIn",
                   R"({"stg101Camp": [[1, 1, 1]], "stg102Camp": [[2, 2, 2]]})",
                   102,
                   {{2, 2, 2}}},
        LookupCase{"FourNumbers", R"({"stg150Camp": [[1, 2, 3, 4]]})", 150, {{1, 2, 3}}},
        LookupCase{"Integers", R"({"stg150Camp": [[100, 0, -50]]})", 150, {{100, 0, -50}}},
        LookupCase{"SinglePrecision",
                   R"({"stg150Camp": [[0.1, 16777217, -1e-3]]})",
                   150,
                   {{0.1f, 16777216.0f, -0.001f}}},
        LookupCase{"EmptyArray", R"({"stg105Camp": []})", 105, {}},
        LookupCase{"Null", R"({"stg105Camp": null})", 105, {}},
        LookupCase{"NoMember", R"({"stg101Camp": [[1, 2, 3]]})", 199, {}},
        LookupCase{"LeadingZeroNeverFound", R"({"stg0101Camp": [[1, 2, 3]]})", 101, {}},
        LookupCase{"CaseMatters", R"({"Stg101camp": [[1, 2, 3]]})", 101, {}},
        // Byte-wise: "B" (0x42) < "a" < "b" < "\u00e9" (0xC3 0xA9).
        LookupCase{"ObjectInByteWiseNameOrder",
                   R"({"stg101Camp": {"b": [1, 1, 1], "\u00e9": [3, 3, 3], "a": [2, 2, 2],
                                      "B": [4, 4, 4]}})",
                   101,
                   {{4, 4, 4}, {2, 2, 2}, {1, 1, 1}, {3, 3, 3}}},
        LookupCase{"MalformedPointsSkipped",
                   R"({"stg101Camp": [[1, 2], [1, "2", 3], 5, null, [], {"x": 1},
                                      [4, 5, 6], [true, 1, 1], [7, 8, 9, "x"]]})",
                   101,
                   {{4, 5, 6}, {7, 8, 9}}},
        LookupCase{"MalformedObjectPointsSkipped",
                   R"({"stg101Camp": {"a": "x", "b": [4, 5, 6]}})",
                   101,
                   {{4, 5, 6}}},
        LookupCase{"MemberNumber", R"({"stg101Camp": 5})", 101, {}},
        LookupCase{"MemberString", R"({"stg101Camp": "[[1, 2, 3]]"})", 101, {}},
        LookupCase{"MemberBoolean", R"({"stg101Camp": true})", 101, {}},
        LookupCase{"ListNull", "null", 101, {}},
        LookupCase{"ListArray", R"([{"stg101Camp": [[1, 2, 3]]}])", 101, {}},
        LookupCase{"ListString", R"("stg101Camp")", 101, {}}),
    [](const testing::TestParamInfo<LookupCase>& p) { return p.param.name; });

constexpr const char* kFile = "StageCoordList.json";

class SupplyPointLoad : public PluginsFolderTest {
  protected:
    // A first successful load, so that what a later load keeps can be seen.
    void LoadFirstList() {
        PutFile(kFile, R"({"stg101Camp": [[1, 2, 3]]})");
        pantrix::LoadConfigurationFrom(plugins_);
        ASSERT_EQ(Points(pantrix::g_supplyPointList, 101), (std::vector<Point>{{1, 2, 3}}));
        // Drops the lines of this first load, so ListLines shows what the later load logged.
        testing_loader::ClearLines();
    }

    // The lines of the supply point step only (the last setout step logs too).
    std::vector<std::string> ListLines() const {
        std::vector<std::string> lines;
        for (const std::string& text : testing_loader::Texts()) {
            // Searching backwards from position 0 can match nowhere but at the start, which makes
            // this a test for the prefix.
            if (text.rfind("[Pantrix] StageCoordList.json", 0) == 0) {
                lines.push_back(text);
            }
        }
        return lines;
    }
};

// The list stays null, as SetUp left it, and a missing file is neither logged nor created.
TEST_F(SupplyPointLoad, NoFileAtFirstLoadLeavesTheListEmpty) {
    pantrix::LoadConfigurationFrom(plugins_);
    EXPECT_TRUE(pantrix::g_supplyPointList.is_null());
    EXPECT_THAT(ListLines(), IsEmpty());
    EXPECT_FALSE(FileBytes(kFile));
}

TEST_F(SupplyPointLoad, DeletedFileKeepsTheLoadedPoints) {
    LoadFirstList();
    PutFile(kFile, std::nullopt);
    pantrix::LoadConfigurationFrom(plugins_);
    EXPECT_EQ(Points(pantrix::g_supplyPointList, 101), (std::vector<Point>{{1, 2, 3}}));
    EXPECT_THAT(ListLines(), IsEmpty());
}

TEST_F(SupplyPointLoad, NewFileReplacesTheListWhole) {
    LoadFirstList();
    PutFile(kFile, R"({"stg102Camp": [[4, 5, 6]]} trailing text [)");
    pantrix::LoadConfigurationFrom(plugins_);
    // Stage 101 was in the first list and is absent from the new file. Finding it here would mean
    // that the two were merged.
    EXPECT_THAT(Points(pantrix::g_supplyPointList, 101), IsEmpty());
    EXPECT_EQ(Points(pantrix::g_supplyPointList, 102), (std::vector<Point>{{4, 5, 6}}));
    // What follows the object does nothing, and the log says so.
    EXPECT_THAT(
        ListLines(),
        ElementsAre("[Pantrix] StageCoordList.json: text after the closing brace is not read"));
}

struct BadListCase {
    const char* name;
    const char* file;
    // A literal given here converts to a matcher for exactly that text.
    testing::Matcher<std::string> line;
};

void PrintTo(const BadListCase& c, std::ostream* out) {
    *out << c.name;
}

class SupplyPointBadFile : public SupplyPointLoad,
                           public testing::WithParamInterface<BadListCase> {};

// Loading a good list first is what makes "keeping" visible: without it, an emptied list and a
// kept one would look alike.
TEST_P(SupplyPointBadFile, KeepsTheEarlierListWithOneLine) {
    LoadFirstList();
    PutFile(kFile, GetParam().file);
    pantrix::LoadConfigurationFrom(plugins_);
    EXPECT_EQ(Points(pantrix::g_supplyPointList, 101), (std::vector<Point>{{1, 2, 3}}));
    EXPECT_THAT(ListLines(), ElementsAre(GetParam().line));
}

testing::Matcher<std::string> ParseErrorLine() {
    return AllOf(StartsWith("[Pantrix] StageCoordList.json: parse error at line "),
                 EndsWith(", keeping the earlier list"));
}

INSTANTIATE_TEST_SUITE_P(
    Content, SupplyPointBadFile,
    testing::Values(
        BadListCase{"Empty", "", ParseErrorLine()},
        BadListCase{"CutShort", R"({"stg101Camp": [[1, 2, 3]], )", ParseErrorLine()},
        BadListCase{"NotJson", "stg101Camp = 1, 2, 3", ParseErrorLine()},
        BadListCase{"TopLevelArray", R"([[1, 2, 3]])",
                    "[Pantrix] StageCoordList.json: the top level is an array, not an object, "
                    "keeping the earlier list"},
        BadListCase{"TopLevelNull", "null",
                    "[Pantrix] StageCoordList.json: the top level is null, not an object, "
                    "keeping the earlier list"}),
    [](const testing::TestParamInfo<BadListCase>& p) { return p.param.name; });

// The list is used; what the lookup will skip in stages 101..199 is counted once.
TEST_F(SupplyPointLoad, SkippedPointsAreCountedInOneLine) {
    LoadFirstList();
    // The four skipped are [1, 2] and null in stage 101, the text "here", which counts as one, and
    // "b" in stage 103. The null of stage 104 counts as no points and adds nothing. Stages 100 and
    // 250 lie outside the counted range, and "version" is not a stage's name.
    PutFile(kFile, R"({"stg100Camp": 1, "stg101Camp": [[1, 2], [7, 8, 9], null],
                       "stg102Camp": "here", "stg103Camp": {"a": [1, 1, 1], "b": false},
                       "stg104Camp": null, "stg250Camp": 7, "version": "2"})");
    pantrix::LoadConfigurationFrom(plugins_);
    EXPECT_EQ(Points(pantrix::g_supplyPointList, 101), (std::vector<Point>{{7, 8, 9}}));
    EXPECT_EQ(Points(pantrix::g_supplyPointList, 103), (std::vector<Point>{{1, 1, 1}}));
    EXPECT_THAT(ListLines(), ElementsAre("[Pantrix] StageCoordList.json: skipped 4 supply points "
                                         "that are not an array of three numbers, the first in "
                                         "stg101Camp"));
}

// ReadSupplyPointList hands its result back and leaves g_supplyPointList null; storing it is left
// to the load. With the file gone it returns no value, and the folder is then empty, so neither
// read wrote anything.
TEST_F(SupplyPointLoad, ReadingCreatesNoFileAndLeavesTheListAlone) {
    PutFile(kFile, R"({"stg101Camp": [[4, 5, 6]]})");
    const std::optional<json> read = pantrix::ReadSupplyPointList(plugins_);
    ASSERT_TRUE(read);
    EXPECT_EQ(Points(*read, 101), (std::vector<Point>{{4, 5, 6}}));
    EXPECT_TRUE(pantrix::g_supplyPointList.is_null());
    PutFile(kFile, std::nullopt);
    EXPECT_FALSE(pantrix::ReadSupplyPointList(plugins_));
    EXPECT_TRUE(std::filesystem::is_empty(plugins_));
}

}  // namespace
