// Commands against the real configuration files in a temporary working directory; only the refill
// is a stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/last_setout.h"
#include "config/settings.h"
#include "config/supply_points.h"
#include "host/edit/setout_edit.h"
#include "host/look/preview.h"
#include "host/play/slot_follow.h"
#include "host/restore/undo.h"
#include "link/console_link.h"
#include "plugin/console_commands.h"
#include "recording_loader.h"

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the last setout file held at each refill.
std::vector<std::string> g_refillsSaw;

}  // namespace

namespace pantrix {

// Takes the place of the real refill at link time. It copies the last setout file at the moment of
// the call, so a save that came after the refill would show here as the earlier content.
void RefillInPlay(RefillCause) {
    g_refillsSaw.push_back(ReadFile("nativePC/plugins/PantrixLastSet.log"));
}

// The command dispatch needs these to link; no test here runs the commands behind them.
void ListInPlay() {}
void PreviewInPlay(std::int32_t) {}
void UndoInPlay() {}
void EditSetoutInPlay(const SetoutEdit&) {}
void MarkCampHere() {}
void ForgetCampHere() {}
void TellWhere() {}

}  // namespace pantrix

namespace {

using pantrix::ConsoleCommandKind;
using testing::ElementsAre;
using testing::IsEmpty;

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class ConsoleOnRealFiles : public testing::Test {
  protected:
    void SetUp() override {
        testing_loader::Reset();
        g_refillsSaw.clear();
        // These are process-wide globals, so what one test loads would otherwise still be there
        // for the next one.
        pantrix::g_settings = pantrix::Settings();
        pantrix::g_currentSetout = 0;
        pantrix::g_supplyPointList = nullptr;
        pantrix::g_consoleLink = pantrix::ConsoleLink();

        root_ =
            fs::temp_directory_path() /
            ("pantrix_console_" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) +
             "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended before TearDown left behind. root_ must be set first, since
        // plugins() builds on it.
        fs::remove_all(root_);
        fs::create_directories(plugins());
        previous_ = fs::current_path();
        // The code under test names its files relative to the working directory, as RefillInPlay
        // above does, so this points it at the temporary folder.
        fs::current_path(root_);
    }

    void TearDown() override {
        // The working directory must be left before it is removed; Windows refuses to delete the
        // current directory of a process.
        fs::current_path(previous_);
        fs::remove_all(root_);
    }

    fs::path plugins() const { return root_ / "nativePC" / "plugins"; }

    fs::path root_;
    fs::path previous_;
};

TEST_F(ConsoleOnRealFiles, ReloadReadsTheThreeFilesAgainAndRunsNoRefill) {
    WriteFile(plugins() / "Pantrix-config.json", R"({"KeyPantrix": 45, "DefaultSetout": 4})");
    WriteFile(plugins() / "PantrixLastSet.log", "17");
    WriteFile(plugins() / "StageCoordList.json", R"({"stg101Camp": [[1.0, 2.0, 3.0]]})");

    // Each value checked below differs from what SetUp left: setout 17 against 0 and an object
    // against null, so a file that was not read again fails its own check.
    pantrix::RunConsoleCommand({ConsoleCommandKind::Reload, 0});

    EXPECT_EQ(pantrix::g_settings.KeyPantrix, 45);
    EXPECT_EQ(pantrix::g_settings.DefaultSetout, 4);
    EXPECT_EQ(pantrix::g_currentSetout, 17);
    EXPECT_TRUE(pantrix::g_supplyPointList.is_object());
    EXPECT_THAT(g_refillsSaw, IsEmpty());
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] [Console] Reoload Plugin", "[Pantrix] PantrixLastSet 17"));
}

TEST_F(ConsoleOnRealFiles, SetAndDefaultWriteTheLastSetoutFileBeforeTheRefill) {
    pantrix::g_settings.DefaultSetout = 3;

    // Set 79 saves "79" and refills, then Default saves the 3 from the settings and refills. Set
    // 80 is past the last setout, 79: it must neither write the file nor refill, hence two entries
    // and a file that still holds 3.
    pantrix::RunConsoleCommand({ConsoleCommandKind::Set, 79});
    pantrix::RunConsoleCommand({ConsoleCommandKind::Default, 0});
    pantrix::RunConsoleCommand({ConsoleCommandKind::Set, 80});

    EXPECT_THAT(g_refillsSaw, ElementsAre("79", "3"));
    EXPECT_EQ(ReadFile(plugins() / "PantrixLastSet.log"), "3");
    EXPECT_EQ(pantrix::g_currentSetout, 3);
}

}  // namespace
