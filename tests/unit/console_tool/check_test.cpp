// "check" over temporary game folders, with the plug-in's own readers.
#include "check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "recording_loader.h"

namespace pantrix::tool {
namespace {

namespace fs = std::filesystem;

struct CheckCase {
    const char* name;
    const char* settings;  // nullptr: no file
    const char* last;      // nullptr: no file
    const char* supply;    // nullptr: no file
    int exitCode;
    std::vector<std::string> shown;  // each is part of some line of the output
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

const CheckCase kCheckCases[] = {
    {"fresh_install",
     nullptr,
     nullptr,
     nullptr,
     0,
     {"Pantrix-config.json: not found", "  Range             500", "PantrixLastSet.log: not found",
      "StageCoordList.json: not found", "No problems found."}},
    {"all_good",
     R"({"NoStock": true, "Range": 750.9, "KeyPantrix": 45, "DefaultSetout": 3})",
     "12\r\n",
     R"({"stg101Camp": [[-1520.0, 32.5, 870.25], [2045, -10, -3310.5, 9]],
         "stg105Camp": [], "stg250Camp": [[1, 2, 3]]})",
     0,
     {"  NoStock           true", "  LimitRange        true", "  Range             750",
      "  KeyPantrix        45", "  KeyPantrixDefault 36", "  DefaultSetout     3",
      "PantrixLastSet.log: last setout 12", "StageCoordList.json: 2 stages, 2 supply points",
      "  stage 101: (-1520, 32.5, 870.25) (2045, -10, -3310.5)", "  stage 105: no supply points",
      "No problems found."}},
    {"settings_not_json",
     "{\"Range\": ",
     "5",
     "{}",
     1,
     {"  problem: [Pantrix] ", "  Range             500", "1 problem found"}},
    {"settings_wrong_types",
     R"({"NoStock": 1, "Range": "far", "DefaultSetout": 80})",
     "5",
     "{}",
     1,
     {"  NoStock           false", "  Range             500", "  DefaultSetout     0",
      "3 problems found"}},
    {"last_setout_out_of_range",
     "{}",
     "80",
     "{}",
     1,
     {"PantrixLastSet.log: holds 80, which is no setout", "  problem: [Pantrix] ",
      "1 problem found"}},
    {"supply_list_not_an_object",
     "{}",
     "0",
     "[1, 2]",
     1,
     {"StageCoordList.json: not used", "  problem: [Pantrix] "}},
    {"supply_point_too_short",
     "{}",
     "0",
     R"({"stg101Camp": [[1, 2]]})",
     1,
     {"  stage 101: no supply points", "  problem: [Pantrix] "}},
    {"control_bytes_in_file_shown_escaped",
     "{\"Range\": \"\x1b[2J\"}",
     "0",
     "{}",
     1,
     {"  problem: [Pantrix] "}},
};

class CheckTest : public testing::TestWithParam<CheckCase> {
  protected:
    void SetUp() override {
        testing_loader::Reset();
        game_ = fs::path(::testing::TempDir()) / ("pantrix_check_" + std::string(GetParam().name));
        fs::remove_all(game_);
        fs::create_directories(game_ / "nativePC" / "plugins");
    }
    void TearDown() override { fs::remove_all(game_); }

    void Write(const char* name, const char* content) {
        if (content != nullptr) {
            std::ofstream(game_ / "nativePC" / "plugins" / name, std::ios::binary) << content;
        }
    }

    fs::path game_;
};

TEST_P(CheckTest, ShowsWhatThePlugInWouldLoadAndItsProblems) {
    const CheckCase& c = GetParam();
    Write("Pantrix-config.json", c.settings);
    Write("PantrixLastSet.log", c.last);
    Write("StageCoordList.json", c.supply);
    std::vector<std::string> lines;
    const auto keep = [&lines](const std::string& line) { lines.push_back(line); };
    const int code = RunCheck(game_, ConsoleOutput{keep, keep}, [] {
        std::vector<std::string> texts = testing_loader::Texts();
        testing_loader::ClearLines();
        return texts;
    });
    EXPECT_EQ(code, c.exitCode);
    std::string all;
    for (const std::string& line : lines) {
        all += line + "\n";
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    }
    for (const std::string& part : c.shown) {
        EXPECT_NE(all.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << all;
    }
    // Nothing is created or changed, not even the last setout file the plug-in would create.
    EXPECT_EQ(fs::exists(game_ / "nativePC" / "plugins" / "PantrixLastSet.log"), c.last != nullptr);
}

INSTANTIATE_TEST_SUITE_P(Folders, CheckTest, testing::ValuesIn(kCheckCases));

TEST(CheckFolderTest, SaysWhenTheFolderIsNoGameFolder) {
    std::vector<std::string> errors;
    const auto ignore = [](const std::string&) {};
    const auto keep = [&errors](const std::string& line) { errors.push_back(line); };
    EXPECT_EQ(RunCheck(fs::path(::testing::TempDir()) / "pantrix_no_such_game", {ignore, keep},
                       [] { return std::vector<std::string>(); }),
              1);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find("There is no nativePC/plugins folder"), std::string::npos);
}

}  // namespace
}  // namespace pantrix::tool
