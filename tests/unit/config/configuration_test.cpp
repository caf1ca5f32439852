/*
 * Loads the whole configuration from a plugins folder and checks the globals it fills, the log
 * lines and the last-setout file. Settings, last setout and camp lists are separate steps, so a
 * failure in one must leave the results of the others alone. The globals outlive a single load and
 * tests share them, which is why tests set or clear them before loading. The last tests move the
 * process into the test's root folder to reach the load and save forms that take no path.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/camp_list.h"
#include "config/last_setout.h"
#include "config/settings.h"
#include "config/supply_points.h"
#include "plugins_folder.h"
#include "recording_loader.h"

namespace {

using testing::ElementsAre;
using testing::StartsWith;

class Configuration : public PluginsFolderTest {};

// A broken or missing file in one step changes nothing in the others.
TEST_F(Configuration, EachStepStandsOnItsOwnFile) {
    // The settings are broken and there is no last-setout file, so the supply points are the one
    // step with good input.
    PutFile("Pantrix-config.json", "{ not json");
    PutFile("StageCoordList.json", R"({"stg101Camp": [[1, 2, 3]]})");
    // A value other than 0 shows that a missing file leaves the current setout alone, even though
    // the load creates that file with "0".
    pantrix::g_currentSetout = 6;
    pantrix::LoadConfigurationFrom(plugins_);
    EXPECT_EQ(pantrix::g_settings.Range, 500);
    EXPECT_EQ(pantrix::g_currentSetout, 6);
    EXPECT_EQ(FileBytes("PantrixLastSet.log"), "0");
    EXPECT_EQ(pantrix::SupplyPointsForStage(pantrix::g_supplyPointList, 101).size(), 1u);
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre(StartsWith("[Pantrix] Pantrix-config.json: parse error"),
                            "[Pantrix] NO PantrixLastSet.log"));

    testing_loader::ClearLines();
    // The roles are swapped: settings and last setout are now good and the supply points are
    // broken.
    PutFile("Pantrix-config.json", R"({"Range": 42})");
    PutFile("PantrixLastSet.log", "11");
    PutFile("StageCoordList.json", "[");
    pantrix::LoadConfigurationFrom(plugins_);
    EXPECT_EQ(pantrix::g_settings.Range, 42);
    EXPECT_EQ(pantrix::g_currentSetout, 11);
    // The one point is still there from the first load, since a list that fails to parse does not
    // replace the earlier one.
    EXPECT_EQ(pantrix::SupplyPointsForStage(pantrix::g_supplyPointList, 101).size(), 1u);
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] PantrixLastSet 11",
                            StartsWith("[Pantrix] StageCoordList.json: parse error")));
}

// AutoRefill needs a camp in stages 101 to 199 in either list; one line says when none is.
TEST_F(Configuration, AutoRefillWithoutCampPointsSaysSo) {
    const std::string kNone =
        "[Pantrix] AutoRefill is on, but no camp is listed in StageCoordList.json or "
        "PantrixCamps.json: at a camp, camp here marks it";
    // The rows cover the upper edge of the range, where 199 counts and 200 does not. An empty
    // array is no camp, and neither is a point at 1e39, which does not fit a float and is skipped.
    const struct {
        const char* settings;
        const char* list;   // nullptr: no file
        const char* camps;  // nullptr: no file
        bool said;
    } cases[] = {
        {R"({"AutoRefill": true})", nullptr, nullptr, true},
        {R"({"AutoRefill": true})", R"({"stg101Camp": [], "stg200Camp": [[1, 2, 3]]})", nullptr,
         true},
        {R"({"AutoRefill": true})", R"({"stg199Camp": [[1, 2, 3]]})", nullptr, false},
        {R"({"AutoRefill": true})", nullptr, R"({"stg105Camp": [[1, 2, 3]]})", false},
        {R"({"AutoRefill": true})", nullptr, R"({"stg105Camp": [[1e39, 2, 3]]})", true},
        {R"({"AutoRefill": false})", nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + (c.list ? c.list : " no list") +
                     (c.camps ? c.camps : " no camps"));
        // A load may keep an earlier list, so without this reset a case could pass or fail on the
        // points of the one before.
        pantrix::g_supplyPointList = nullptr;
        pantrix::g_campList = nullptr;
        PutFile("StageCoordList.json", c.list ? std::optional<std::string>(c.list) : std::nullopt);
        PutFile("PantrixCamps.json", c.camps ? std::optional<std::string>(c.camps) : std::nullopt);
        PutFile("Pantrix-config.json", c.settings);
        // Gives every case the same first line, which the expected log below starts with.
        PutFile("PantrixLastSet.log", "3");
        testing_loader::ClearLines();
        // The counter must rise by exactly one per load, also when the load logs a problem.
        const std::uint32_t loads = pantrix::g_configurationLoads;
        pantrix::LoadConfigurationFrom(plugins_);
        EXPECT_EQ(pantrix::g_configurationLoads, loads + 1);
        std::vector<std::string> expected{"[Pantrix] PantrixLastSet 3"};
        // The reader's line on the skipped point comes before the AutoRefill line, because the
        // check for camps needs the lists already read.
        if (c.camps && std::string(c.camps).find("1e39") != std::string::npos) {
            expected.push_back(
                "[Pantrix] PantrixCamps.json: skipped 1 supply points with a coordinate beyond "
                "the float range, the first in stg105Camp");
        }
        if (c.said) {
            expected.push_back(kNone);
        }
        EXPECT_EQ(testing_loader::Texts(), expected);
    }
}

// The worker's forms work on "nativePC/plugins/" under the working directory.
class WorkingDirectory : public PluginsFolderTest {
  protected:
    // The base set-up runs first because root_ is needed here. The old directory is kept so that
    // the process can go back to it.
    void SetUp() override {
        PluginsFolderTest::SetUp();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
    }
    void TearDown() override {
        // Going back before the base tear-down means the working directory no longer lies inside
        // the test's folder when that runs.
        std::filesystem::current_path(previous_);
        PluginsFolderTest::TearDown();
    }
    std::filesystem::path previous_;
};

TEST_F(WorkingDirectory, LoadAndSaveUseNativePcPlugins) {
    PutFile("Pantrix-config.json", R"({"KeyPantrix": 112, "DefaultSetout": 3})");
    PutFile("StageCoordList.json", R"({"stg101Camp": [[1, 2, 3]]})");
    pantrix::LoadConfiguration();
    EXPECT_EQ(pantrix::g_settings.KeyPantrix, 112);
    EXPECT_EQ(pantrix::g_settings.DefaultSetout, 3);
    EXPECT_EQ(pantrix::SupplyPointsForStage(pantrix::g_supplyPointList, 101).size(), 1u);
    EXPECT_THAT(testing_loader::Texts(), ElementsAre("[Pantrix] NO PantrixLastSet.log"));
    EXPECT_EQ(FileBytes("PantrixLastSet.log"), "0");

    // Saving replaces the "0" that the load wrote when it found no file.
    pantrix::g_currentSetout = 42;
    pantrix::SaveLastSetout();
    EXPECT_EQ(FileBytes("PantrixLastSet.log"), "42");

    // Setting the value in memory to 0 proves that the 42 below comes from the file.
    pantrix::g_currentSetout = 0;
    pantrix::LoadConfiguration();
    EXPECT_EQ(pantrix::g_currentSetout, 42);
}

TEST_F(WorkingDirectory, SaveWithoutTheFolderFailsQuietly) {
    // With the folder gone, a save must neither create it again nor log a line, and the setout in
    // memory stays 5.
    std::filesystem::remove_all(root_ / "nativePC");
    pantrix::g_currentSetout = 5;
    pantrix::SaveLastSetout();
    EXPECT_FALSE(std::filesystem::exists(root_ / "nativePC"));
    EXPECT_EQ(pantrix::g_currentSetout, 5);
    EXPECT_TRUE(testing_loader::Texts().empty());
}

}  // namespace
