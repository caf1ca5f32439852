// "check" over temporary game folders, with the plug-in's own readers.
#include "check/check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "recording_loader.h"

namespace pantrix::tool {
namespace {

namespace fs = std::filesystem;

// One game folder and what check must say about it. The camps file stands last with a default of
// nullptr, so a case that does not need it can leave it out.
struct CheckCase {
    const char* name;
    const char* settings;  // nullptr: no file
    const char* last;      // nullptr: no file
    const char* supply;    // nullptr: no file
    // 0 when neither a problem nor a warning is expected, otherwise 1. A warning alone gives 1 as
    // well, and a missing file alone does not.
    int exitCode;
    std::vector<std::string> shown;  // each is part of some line of the output
    const char* camps = nullptr;     // PantrixCamps.json; nullptr: no file
};

// Puts the case name into GoogleTest's output. It matters here because the suite is instantiated
// without a name generator, so the tests themselves are only numbered.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

// In "all_good" the list names three stages but two are counted: stg250Camp is left out, and the
// fourth number of a point is dropped. In "chords" the key 0x70 is shown as F1, and the three
// entries that cannot be used are the three problems. A setting of the wrong type falls back to
// its default and counts as one problem, so three of them give "3 problems found". In the camps
// file 1e39 is larger than a float can hold, about 3.4e38, so that point is skipped and its
// neighbour kept.
const CheckCase kCheckCases[] = {
    {"fresh_install",
     nullptr,
     nullptr,
     nullptr,
     0,
     {"Pantrix-config.json: not found", "  Range             500", "PantrixLastSet.log: not found",
      "StageCoordList.json: not found", "No problems found."}},
    {"all_good",
     R"({"NoStock": true, "Range": 750, "KeyPantrix": 45, "DefaultSetout": 3,
         "ConsoleReconnect": true, "KeysAnyWindow": true, "AutoRefill": true, "Sound": true})",
     "12\r\n",
     R"({"stg101Camp": [[-1520.0, 32.5, 870.25], [2045, -10, -3310.5, 9]],
         "stg105Camp": [], "stg250Camp": [[1, 2, 3]]})",
     0,
     {"  NoStock           true", "  LimitRange        true", "  Range             750",
      "  KeyPantrix        45", "  KeyPantrixDefault 36", "  DefaultSetout     3",
      "  ConsoleReconnect  true",
      "  KeysAnyWindow     true\n  AutoRefill        true\n  Sound             true\n",
      "PantrixLastSet.log: last setout 12", "StageCoordList.json: 2 stages, 2 supply points",
      "  stage 101: (-1520, 32.5, 870.25) (2045, -10, -3310.5)", "  stage 105: no supply points",
      "No problems found."}},
    {"chords",
     R"({"SetoutKeys": {"ctrl+f1": 0, "Ctrl+Shift+0x70": 1, "Ctrl+F2": 80, "Alt+Foo": 3},
         "PadPantrix": "back+dpadup", "PadSetouts": {"LB+A": 4, "Select": 5}})",
     "5",
     "{}",
     1,
     {"  SetoutKeys        Ctrl+Shift+F1 -> setout 1\n                    Ctrl+F1 -> setout 0\n",
      "  PadPantrix        Back+DPadUp\n  PadPantrixDefault none\n  PadPantrixUndo    none\n"
      "  PadSetouts        LB+A -> setout 4\n",
      "  problem: [Pantrix] Pantrix-config.json: SetoutKeys \"Alt+Foo\": no key is named Foo, "
      "left out",
      "  problem: [Pantrix] Pantrix-config.json: SetoutKeys \"Ctrl+F2\": the setout 80 is not "
      "one from 0 to 79, left out",
      "  problem: [Pantrix] Pantrix-config.json: PadSetouts \"Select\": no pad button is named "
      "Select, left out",
      "3 problems found"}},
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
    {"settings_read_but_doubtful",
     R"({"KeyPantrix": true, "Range": 0, "KeyPantrixDefault": 36.9})",
     "5",
     "{}",
     1,
     {"  KeyPantrix        1", "  Range             0", "  KeyPantrixDefault 36",
      "  warning: KeyPantrix is true, which Pantrix reads as 1, the left mouse button",
      "  warning: Range is 0: with LimitRange on, every refill in stages 101 to 199",
      "  warning: KeyPantrixDefault is 36.9, which Pantrix reads as 36\n",
      "3 warnings found; the plug-in uses these values as shown and logs nothing about them."}},
    {"problem_and_warning",
     R"({"NoStock": 1, "KeyPantrix": 300})",
     "5",
     "{}",
     1,
     {"  problem: [Pantrix] Pantrix-config.json: NoStock is the number 1",
      "  warning: KeyPantrix is 300, not a key code from 1 to 254",
      "1 problem and 1 warning found; the plug-in logs the problems in the loader's log, not "
      "the warnings."}},
    {"last_setout_with_utf8_byte_order_mark",
     "{}",
     "\xEF\xBB\xBF"
     "3\r\n",
     "{}",
     0,
     {"PantrixLastSet.log: last setout 3", "No problems found."}},
    {"last_setout_in_utf16",
     "{}",
     "\xFF\xFE"
     "3",
     "{}",
     1,
     {"PantrixLastSet.log: not read, so the plug-in starts with setout 0",
      "  problem: [Pantrix] PantrixLastSet.log: UTF-16 text", "1 problem found"}},
    {"control_bytes_in_file_shown_escaped",
     "{\"Range\": \"\x1b[2J\"}",
     "0",
     "{}",
     1,
     {"  problem: [Pantrix] "}},
    // Both lists, each under its file; what neither the plug-in nor check would use is a problem.
    {"marked_camps",
     R"({"AutoRefill": true})",
     "1",
     R"({"stg101Camp": [[1, 2, 3]]})",
     1,
     {"StageCoordList.json: 1 stages, 1 supply points\n  stage 101: (1, 2, 3)\n"
      "PantrixCamps.json: 2 stages, 2 supply points\n  stage 105: (1250, 35.5, -800)\n"
      "  stage 106: (1, 2, 3)\n",
      "  problem: [Pantrix] PantrixCamps.json: skipped 1 supply points with a coordinate beyond "
      "the float range, the first in stg106Camp",
      "  problem: [Pantrix] PantrixCamps.json: text after the closing brace is not read",
      "2 problems found"},
     R"({"stg105Camp": [[1250, 35.5, -800]], "stg106Camp": [[1, 2, 3], [1e39, 0, 0]]} {"x": 1})"},
    {"auto_refill_without_camps",
     R"({"AutoRefill": true})",
     "1",
     "{} trailing",
     1,
     {"StageCoordList.json: 0 stages",
      "  problem: [Pantrix] StageCoordList.json: text after the closing brace is not read",
      "PantrixCamps.json: not found; no camp marked yet; at a camp, camp here marks it",
      "  problem: [Pantrix] AutoRefill is on, but no camp is listed in StageCoordList.json or "
      "PantrixCamps.json: at a camp, camp here marks it",
      "2 problems found"}},
};

class CheckTest : public testing::TestWithParam<CheckCase> {
  protected:
    void SetUp() override {
        testing_loader::Reset();
        // The folder is named after the case. CheckNotAFileTest uses the same prefix, so a name
        // must be unique across both tables, or tests run in parallel would delete each other's
        // folders.
        game_ = fs::path(::testing::TempDir()) / ("pantrix_check_" + std::string(GetParam().name));
        // Removes what an interrupted run left; an old file would otherwise turn a "not found"
        // case into another one.
        fs::remove_all(game_);
        fs::create_directories(game_ / "nativePC" / "plugins");
    }
    void TearDown() override { fs::remove_all(game_); }

    // nullptr leaves the file out, which is a different case from an empty file.
    void Write(const char* name, const char* content) {
        if (content != nullptr) {
            // Binary mode keeps the bytes as the case gives them; text mode on Windows would turn
            // the "\n" of "12\r\n" into a second "\r\n".
            std::ofstream(game_ / "nativePC" / "plugins" / name, std::ios::binary) << content;
        }
    }

    fs::path game_;
};

// Writes the files of the case, runs check on the folder and compares the exit code and the text
// it shows.
TEST_P(CheckTest, ShowsWhatThePlugInWouldLoadAndItsProblems) {
    const CheckCase& c = GetParam();
    Write("Pantrix-config.json", c.settings);
    Write("PantrixLastSet.log", c.last);
    Write("StageCoordList.json", c.supply);
    Write("PantrixCamps.json", c.camps);
    std::vector<std::string> lines;
    // Both outputs go into the same list, so the lines stay in the order in which they were
    // written.
    const auto keep = [&lines](const std::string& line) { lines.push_back(line); };
    // Hands over the loader lines recorded since the last call and clears them, so that a line is
    // not returned twice and counted as a second problem.
    const int code = RunCheck(game_, ConsoleOutput{keep, keep}, [] {
        std::vector<std::string> texts = testing_loader::Texts();
        testing_loader::ClearLines();
        return texts;
    });
    EXPECT_EQ(code, c.exitCode);
    // The lines are joined with line ends so that an expected part can span several of them, as
    // the settings in "all_good" do, which also pins their order.
    std::string all;
    for (const std::string& line : lines) {
        all += line + "\n";
        // Text from a file may hold control bytes, as the Range value with an escape byte does.
        // Written raw, a terminal would act on it, so no line may contain that byte.
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    }
    for (const std::string& part : c.shown) {
        EXPECT_NE(all.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << all;
    }
    // Nothing is created or changed, not even the last setout file the plug-in would create.
    EXPECT_EQ(fs::exists(game_ / "nativePC" / "plugins" / "PantrixLastSet.log"), c.last != nullptr);
}

INSTANTIATE_TEST_SUITE_P(Folders, CheckTest, testing::ValuesIn(kCheckCases));

// Something other than a regular file in a file's place: a folder, a named pipe, which would
// block a plain open until some program writes to it, or a link that leads back to itself or to
// nothing (as Wine shows a link to a device: listed, yet not there).
enum class Odd { Folder, Pipe, LinkLoop, LinkToNothing };

// A good folder in which one file is replaced by something that is no regular file.
struct NotAFileCase {
    const char* name;
    // The name of the file to replace, one of the four that the test writes.
    const char* file;
    Odd odd;
    // The whole message without the leading "  problem: ", which the test adds when it compares.
    const char* problem;
};

void PrintTo(const NotAFileCase& c, std::ostream* os) {
    *os << c.name;
}

// Sets up an empty plugins folder for each case; the files are written in the test body, since
// which one is replaced depends on the case.
class CheckNotAFileTest : public testing::TestWithParam<NotAFileCase> {
  protected:
    void SetUp() override {
        testing_loader::Reset();
        game_ = fs::path(::testing::TempDir()) / ("pantrix_check_" + std::string(GetParam().name));
        fs::remove_all(game_);
        fs::create_directories(game_ / "nativePC" / "plugins");
    }
    void TearDown() override { fs::remove_all(game_); }

    fs::path game_;
};

// Puts the odd thing in place of one file, runs check on a second thread with a time limit, and
// expects exactly one problem line with the text of the case.
TEST_P(CheckNotAFileTest, IsOneProblemAndNeverOpened) {
    const NotAFileCase& c = GetParam();
    const fs::path plugins = game_ / "nativePC" / "plugins";
    // The other files are good, so the one problem is this one's.
    std::ofstream(plugins / "Pantrix-config.json", std::ios::binary) << "{}";
    std::ofstream(plugins / "PantrixLastSet.log", std::ios::binary) << "5";
    std::ofstream(plugins / "StageCoordList.json", std::ios::binary) << "{}";
    std::ofstream(plugins / "PantrixCamps.json", std::ios::binary) << "{}";
    const fs::path odd = plugins / c.file;
    // The name must be free first: creating a folder, a pipe or a link fails where a file already
    // exists.
    fs::remove(odd);
    switch (c.odd) {
        case Odd::Folder:
            fs::create_directory(odd);
            break;
        // Without mkfifo on Windows this case makes nothing, which is why the pipe cases are added
        // to the table only on other systems.
        case Odd::Pipe:
#ifndef _WIN32
            ASSERT_EQ(mkfifo(odd.c_str(), 0600), 0);
#endif
            break;
        case Odd::LinkLoop:
            // The target is the link's own name, resolved in the link's own folder, so following
            // it never arrives at a file.
            fs::create_symlink(odd.filename(), odd);
            break;
        case Odd::LinkToNothing:
            // No file of that name is made in the folder, so the link is listed but following it
            // finds nothing.
            fs::create_symlink("nowhere", odd);
            break;
    }

    std::vector<std::string> lines;
    // Filled on the thread that runs check. The test must not read the list before check.get() has
    // returned, which is what makes the reads below free of a race.
    const auto keep = [&lines](const std::string& line) { lines.push_back(line); };
    // A thread of its own, because an open of a pipe without a writer blocks and would stop the
    // whole test program instead of failing one test.
    auto check = std::async(std::launch::async, [&] {
        return RunCheck(game_, ConsoleOutput{keep, keep}, [] {
            std::vector<std::string> texts = testing_loader::Texts();
            testing_loader::ClearLines();
            return texts;
        });
    });
    if (check.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Not a fatal failure: returning here would destroy the future, whose destructor waits for
        // the blocked thread, and the test would hang after all.
        ADD_FAILURE() << "check is waiting on " << c.file;
#ifndef _WIN32
        // A writer that comes and goes lets the blocked open return, so the test can end.
        const int writer = open(odd.c_str(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK this open fails at once when nobody has the pipe open for reading, so
        // there may be nothing to close.
        if (writer >= 0) {
            close(writer);
        }
#endif
    }
    // Waits for check to end, so it has to come after the step that frees a blocked open.
    EXPECT_EQ(check.get(), 1);
    std::vector<std::string> problems;
    std::string all;
    for (const std::string& line : lines) {
        all += line + "\n";
        // rfind with position 0 looks only at the start of the line, so a line that merely
        // contains the word is not taken.
        if (line.rfind("  problem: ", 0) == 0) {
            problems.push_back(line);
        }
    }
    // Compares the complete list, so a second problem that follows from the first one fails as
    // well.
    EXPECT_THAT(problems, testing::ElementsAre(std::string("  problem: ") + c.problem)) << all;
    // The entry is there, though it is not a file. This matters most for the link to nothing,
    // since a check that follows links would see it as missing and report no problem.
    EXPECT_EQ(all.find("not found"), std::string::npos) << all;
    EXPECT_NE(all.find("1 problem found"), std::string::npos) << all;
}

// A function rather than a constant array, so that the cases for pipes and links can be added
// depending on the platform.
std::vector<NotAFileCase> NotAFileCases() {
    std::vector<NotAFileCase> cases = {
        {"settings_folder", "Pantrix-config.json", Odd::Folder,
         "[Pantrix] Pantrix-config.json: a folder, not a file, using defaults"},
        {"last_setout_folder", "PantrixLastSet.log", Odd::Folder,
         "[Pantrix] PantrixLastSet.log: a folder, not a file; the last setout can be neither read "
         "nor saved"},
        {"supply_points_folder", "StageCoordList.json", Odd::Folder,
         "[Pantrix] StageCoordList.json: a folder, not a file, keeping the earlier list"},
        {"camps_folder", "PantrixCamps.json", Odd::Folder,
         "[Pantrix] PantrixCamps.json: a folder, not a file, keeping the earlier camps"},
    };
#ifndef _WIN32
    // The same pipe gives a different ending per file, because what the plug-in falls back to
    // differs: defaults for the settings, the earlier list for the supply points, and no reading
    // or saving for the last setout.
    cases.insert(cases.end(),
                 {
                     {"settings_pipe", "Pantrix-config.json", Odd::Pipe,
                      "[Pantrix] Pantrix-config.json: a named pipe, not a file, using defaults"},
                     {"last_setout_pipe", "PantrixLastSet.log", Odd::Pipe,
                      "[Pantrix] PantrixLastSet.log: a named pipe, not a file; the last setout "
                      "can be neither read nor saved"},
                     {"supply_points_pipe", "StageCoordList.json", Odd::Pipe,
                      "[Pantrix] StageCoordList.json: a named pipe, not a file, keeping the "
                      "earlier list"},
                     {"settings_link_loop", "Pantrix-config.json", Odd::LinkLoop,
                      "[Pantrix] Pantrix-config.json: a link that leads back to itself, not a "
                      "file, using defaults"},
                     {"supply_points_link_to_nothing", "StageCoordList.json", Odd::LinkToNothing,
                      "[Pantrix] StageCoordList.json: not a regular file, keeping the earlier "
                      "list"},
                 });
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, CheckNotAFileTest, testing::ValuesIn(NotAFileCases()));

// A folder that does not exist must give exit code 1 and one single error line, not a list of
// missing files as in a fresh install.
TEST(CheckFolderTest, SaysWhenTheFolderIsNoGameFolder) {
    std::vector<std::string> errors;
    // The first of the two outputs takes the normal lines and the second the errors; only the
    // errors are kept.
    const auto ignore = [](const std::string&) {};
    const auto keep = [&errors](const std::string& line) { errors.push_back(line); };
    EXPECT_EQ(RunCheck(fs::path(::testing::TempDir()) / "pantrix_no_such_game", {ignore, keep},
                       [] { return std::vector<std::string>(); }),
              1);
    // Fatal, because the next line reads the first element and must not do so on an empty list.
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find("There is no nativePC/plugins folder"), std::string::npos);
}

}  // namespace
}  // namespace pantrix::tool
