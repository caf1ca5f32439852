#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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
    PutFile("Pantrix-config.json", "{ not json");
    PutFile("StageCoordList.json", R"({"stg101Camp": [[1, 2, 3]]})");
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
    PutFile("Pantrix-config.json", R"({"Range": 42})");
    PutFile("PantrixLastSet.log", "11");
    PutFile("StageCoordList.json", "[");
    pantrix::LoadConfigurationFrom(plugins_);
    EXPECT_EQ(pantrix::g_settings.Range, 42);
    EXPECT_EQ(pantrix::g_currentSetout, 11);
    EXPECT_EQ(pantrix::SupplyPointsForStage(pantrix::g_supplyPointList, 101).size(), 1u);
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] PantrixLastSet 11",
                            StartsWith("[Pantrix] StageCoordList.json: parse error")));
}

// AutoRefill needs a camp supply point somewhere in stages 101 to 199; one line says when none is.
TEST_F(Configuration, AutoRefillWithoutCampPointsSaysItCanNeverRefill) {
    const std::string kNever =
        "[Pantrix] AutoRefill is on, but StageCoordList.json lists no camp supply point: it can "
        "never refill";
    const struct {
        const char* settings;
        const char* list;  // nullptr: no file
        bool said;
    } cases[] = {
        {R"({"AutoRefill": true})", nullptr, true},
        {R"({"AutoRefill": true})", R"({"stg101Camp": [], "stg200Camp": [[1, 2, 3]]})", true},
        {R"({"AutoRefill": true})", R"({"stg199Camp": [[1, 2, 3]]})", false},
        {R"({"AutoRefill": false})", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + (c.list ? c.list : " no list"));
        pantrix::g_supplyPointList = nullptr;
        std::filesystem::remove(plugins_ / "StageCoordList.json");
        PutFile("Pantrix-config.json", c.settings);
        PutFile("PantrixLastSet.log", "3");
        if (c.list) {
            PutFile("StageCoordList.json", c.list);
        }
        testing_loader::ClearLines();
        const std::uint32_t loads = pantrix::g_configurationLoads;
        pantrix::LoadConfigurationFrom(plugins_);
        EXPECT_EQ(pantrix::g_configurationLoads, loads + 1);
        std::vector<std::string> expected{"[Pantrix] PantrixLastSet 3"};
        if (c.said) {
            expected.push_back(kNever);
        }
        EXPECT_EQ(testing_loader::Texts(), expected);
    }
}

// The worker's forms work on "nativePC/plugins/" under the working directory.
class WorkingDirectory : public PluginsFolderTest {
  protected:
    void SetUp() override {
        PluginsFolderTest::SetUp();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
    }
    void TearDown() override {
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

    pantrix::g_currentSetout = 42;
    pantrix::SaveLastSetout();
    EXPECT_EQ(FileBytes("PantrixLastSet.log"), "42");

    pantrix::g_currentSetout = 0;
    pantrix::LoadConfiguration();
    EXPECT_EQ(pantrix::g_currentSetout, 42);
}

TEST_F(WorkingDirectory, SaveWithoutTheFolderFailsQuietly) {
    std::filesystem::remove_all(root_ / "nativePC");
    pantrix::g_currentSetout = 5;
    pantrix::SaveLastSetout();
    EXPECT_FALSE(std::filesystem::exists(root_ / "nativePC"));
    EXPECT_EQ(pantrix::g_currentSetout, 5);
    EXPECT_TRUE(testing_loader::Texts().empty());
}

}  // namespace
