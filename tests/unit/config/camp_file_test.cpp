/*
 * Checks how a camp list is edited, turned into text and read back, and which file contents may be
 * the basis of a rewrite. The first two tests work on JSON values in memory: points go in or out
 * by stage number, the text is compared byte for byte, and the result is parsed and looked up
 * again. The last test puts files in a plugins folder and compares both the returned value and the
 * lines sent to the recording loader, which is cleared before each case.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "config/camp_file.h"
#include "config/settings.h"
#include "config/supply_points.h"
#include "plugins_folder.h"
#include "recording_loader.h"

namespace {

using nlohmann::json;

// Stages in their numeric order, each point on its own line, other members last; what Pantrix
// writes reads back as the same list, a marked float exactly as it was taken.
TEST(CampFileText, StagesInOrderAndReadsBackAsWritten) {
    // The mix matters: 99, 105 and 1050 sort differently as text than as numbers, one stage holds
    // an array, one an object, one null, and stgXCamp has no stage number, so it goes with the
    // other members.
    json list = json::parse(R"({"version": "2", "stg1050Camp": null, "stg99Camp": [[1, 2, 3]],
                                "stg105Camp": {"b": [4, 5, 6]}, "stgXCamp": 1})");
    // Stage 105 holds an object with one point, so the new point becomes a further member, camp2,
    // and b stays.
    list = pantrix::WithCampAdded(list, 105, {1234.567f, -0.1f, 3e7f});
    // Stage 120 has no entry yet, so the point starts a new array.
    list = pantrix::WithCampAdded(list, 120, {1, 2, 3});
    const std::string text = pantrix::CampFileText(list);
    // Points that were integers keep that form, while added ones are written as floats: 1 becomes
    // 1.0 and 3e7f becomes 30000000.0. The float must be written in its short form, as -0.1f
    // widened to a double would show as -0.10000000149011612.
    EXPECT_EQ(text,
              "{\n"
              "  \"stg99Camp\": [\n    [1, 2, 3]\n  ],\n"
              "  \"stg105Camp\": {\"b\":[4,5,6],\"camp2\":[1234.567,-0.1,30000000.0]},\n"
              "  \"stg120Camp\": [\n    [1.0, 2.0, 3.0]\n  ],\n"
              "  \"stg1050Camp\": null,\n"
              "  \"stgXCamp\": 1,\n"
              "  \"version\": \"2\"\n"
              "}\n");
    EXPECT_EQ(json::parse(text), list);
    const auto points = pantrix::SupplyPointsForStage(json::parse(text), 105);
    // An assertion that stops the test, because points[1] is read next.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].x, 1234.567f);
    EXPECT_EQ(points[1].y, -0.1f);
    EXPECT_EQ(points[1].z, 3e7f);
    EXPECT_EQ(pantrix::CampFileText(json::object()), "{}\n");
}

// The point removed is the one the lookup counts as `index`, skipping what it skips.
TEST(CampFileEdit, RemovesTheCountedPoint) {
    // The first entry has two numbers, so the lookup skips it. Counted index 0 is then [4, 5, 6]
    // and index 1 is [7, 8, 9], which sits at array position 2.
    const json list = json::parse(R"({"stg105Camp": [[1, 2], [4, 5, 6], [7, 8, 9]]})");
    EXPECT_EQ(pantrix::WithCampRemoved(list, 105, 1),
              json::parse(R"({"stg105Camp": [[1, 2], [4, 5, 6]]})"));
    // Removing a stage's last point takes the whole stage member away instead of leaving an empty
    // object.
    EXPECT_EQ(pantrix::WithCampRemoved(json::parse(R"({"stg105Camp": {"a": [1, 2, 3]}, "x": 1})"),
                                       105, 0),
              json::parse(R"({"x": 1})"));
}

class CampFileForChange : public PluginsFolderTest {};

// Only a file read whole as a camp list may be written again; the reader's lines say why not.
TEST_F(CampFileForChange, OnlyACleanListMayBeWritten) {
    // No camp file has been put in place yet. That counts as an empty list and not as a refusal,
    // so a first camp can be added.
    EXPECT_EQ(pantrix::ReadCampFileForChange(plugins_), json::object());
    // `line` is the start of the first logged line, or null where nothing may be logged. Trailing
    // blanks and line ends are accepted, but other text after the brace is not. The value 3.5e38
    // is just above the largest float, about 3.4e38.
    const struct {
        const char* bytes;
        bool usable;
        const char* line;
    } cases[] = {
        {R"({"stg105Camp": [[1, 2, 3]], "other": "kept"})", true, nullptr},
        {"{\"stg105Camp\": [[1, 2, 3]]}\r\n  \n", true, nullptr},
        {"{", false, "[Pantrix] PantrixCamps.json: "},
        {R"({"stg105Camp": [[1, 2, 3]]} x)", false,
         "[Pantrix] PantrixCamps.json: text after the closing brace is not read"},
        {R"({"stg105Camp": "here"})", false,
         "[Pantrix] PantrixCamps.json: skipped 1 supply points that are not an array of three "
         "numbers, the first in stg105Camp"},
        {R"({"stg105Camp": [[3.5e38, 1, 1]]})", false,
         "[Pantrix] PantrixCamps.json: skipped 1 supply points with a coordinate beyond the float "
         "range, the first in stg105Camp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        PutFile("PantrixCamps.json", c.bytes);
        // Without this, front() below could be a line left by the previous case.
        testing_loader::ClearLines();
        const std::optional<json> read = pantrix::ReadCampFileForChange(plugins_);
        EXPECT_EQ(read.has_value(), c.usable);
        if (c.line) {
            ASSERT_FALSE(testing_loader::Texts().empty());
            EXPECT_THAT(testing_loader::Texts().front(), testing::StartsWith(c.line));
        } else {
            EXPECT_THAT(testing_loader::Texts(), testing::IsEmpty());
        }
    }
}

}  // namespace
