// Marking, forgetting and asking where, on a simulated game with PantrixCamps.json in a
// temporary game folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "config/camp_list.h"
#include "host/camp/camp_reach.h"
#include "host/camp/camp_where.h"
#include "host/camp/supply_point_rule.h"
#include "host/mark/camp_marking.h"
#include "host/play/refill.h"
#include "host/play/slot_follow.h"
#include "platform/file_replace.h"
#include "refill_fixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Fixture for the runs on real files. The paths it uses are relative, so SetUp moves the whole
// process into a new folder under the system's temporary one, and TearDown has to move it back.
// The current directory and the disk's replace steps outlive a test object, which is why both are
// restored there.
class Camps : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        pantrix::ResetSaveInPlay();
        pantrix::ResetCampReach();
        std::random_device random;
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's folder.
        root_ = fs::temp_directory_path() /
                ("pantrix-camps-test-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(root_ / "nativePC" / "plugins");
        // Kept before the move, because it is what TearDown goes back to.
        previous_ = fs::current_path();
        fs::current_path(root_);
        game_.SetStage(105);
        // The expected answers use this place, [1250.0, 35.5, -800.0] in stage 105, unless a
        // case's arrange changes the stage or the position.
        game_.SetPosition(1250, 35.5f, -800);
    }
    void TearDown() override {
        // Done here rather than at the end of the test that swaps the steps, so that an early exit
        // from it cannot leave failing steps behind for the next test.
        pantrix::disk::SetReplaceSteps(pantrix::disk::SystemReplaceSteps());
        // The process leaves the folder before it is removed, since Windows does not delete a
        // directory that is some process's current one. The removal takes an error code, so a file
        // still held open leaves a folder behind instead of throwing out of TearDown.
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        GameTest::TearDown();
    }
    static fs::path Path(const char* name) { return fs::path("nativePC/plugins") / name; }
    // No bytes means no file: one that exists is removed, and one already missing is no error.
    // Empty bytes, by contrast, would create an empty file.
    static void Put(const char* name, const std::optional<std::string>& bytes) {
        if (!bytes) {
            fs::remove(Path(name));
            return;
        }
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before the code under test opens it. Binary mode keeps each newline a single
        // byte.
        std::ofstream(Path(name), std::ios::binary) << *bytes;
    }
    // A missing file gives nothing and an empty one an empty string, so a comparison can tell the
    // two apart.
    static std::optional<std::string> Bytes(const char* name) {
        std::ifstream in(Path(name), std::ios::binary);
        if (!in.is_open()) {
            return std::nullopt;
        }
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path root_;
    fs::path previous_;
};

constexpr const char* kCamps = "PantrixCamps.json";

enum class Run { Here, Forget, Where };

struct CampCase {
    const char* name;
    Run run;
    // Runs once the list and the file are in place and just before the call; null leaves the game
    // as SetUp placed it.
    std::function<void(sim_game::SimGame&)> arrange;
    // JSON text, where "null" stands for no list. Only the pointer is stored, so the text must
    // outlive the case.
    const char* list;                  // StageCoordList.json's list in use
    std::optional<std::string> camps;  // PantrixCamps.json before; nothing: no file
    std::string line;                  // the answer, the last line
    // PantrixCamps.json after; nothing: as it was, byte for byte.
    std::optional<std::string> after = std::nullopt;
};

// GoogleTest finds this by argument type and shows the case's name in messages instead of a dump
// of the object's bytes.
void PrintTo(const CampCase& c, std::ostream* out) {
    *out << c.name;
}

class CampTable : public Camps, public testing::WithParamInterface<CampCase> {};

// Every run answers with one line through Report; a change is in use at once, and a refusal
// leaves the file as it was.
TEST_P(CampTable, AnswersAndFile) {
    const CampCase& c = GetParam();
    // Set in memory, without a StageCoordList.json on disk, so the check further down that this
    // file does not exist also proves that no run writes it.
    pantrix::g_supplyPointList = json::parse(c.list);
    Put(kCamps, c.camps);
    if (c.arrange) {
        c.arrange(game_);
    }
    // Read after arrange and before the call, so a difference at the end can only come from the
    // call itself.
    const std::uint32_t slot = pantrix::g_hostAddresses.SaveSlot;
    testing_loader::ClearLines();
    switch (c.run) {
        case Run::Here:
            pantrix::MarkCampHere();
            break;
        case Run::Forget:
            pantrix::ForgetCampHere();
            break;
        case Run::Where:
            pantrix::TellWhere();
            break;
    }
    // Stops the test here when nothing was reported, because back() on an empty list is undefined.
    ASSERT_FALSE(testing_loader::Texts().empty());
    // Only the last line is compared, so lines reported before the answer do not matter.
    EXPECT_EQ(testing_loader::Texts().back(), c.line);
    // With neither an after nor a before, both sides are nothing, and the file must still be
    // missing: HereInReachOfTheList expects that no file is created.
    EXPECT_EQ(Bytes(kCamps), c.after ? c.after : c.camps);
    EXPECT_FALSE(fs::exists(Path("PantrixCamps.json.new")));
    if (c.after) {
        // Compares the list in memory with the expected file as JSON, so a change that reached
        // only one of the two fails here or in the byte comparison above.
        EXPECT_EQ(pantrix::g_campList, json::parse(*c.after)) << "not in use at once";
    } else {
        // The case's file is put on disk but not loaded by the test, so after a refusal or a where
        // the list in use is still null, even if the file holds camps.
        EXPECT_TRUE(pantrix::g_campList.is_null());
    }
    EXPECT_FALSE(fs::exists(Path("StageCoordList.json")));
    if (c.run == Run::Where) {
        EXPECT_EQ(pantrix::g_hostAddresses.SaveSlot, slot) << "where followed the save";
    }
}

// About 64 units from the player: 50 along x and 40 along z. It has static lifetime because cases
// keep the pointer from its c_str().
const std::string kNear105 = R"({"stg105Camp": [[1200, 35.5, -840]]})";

// The points run along x from 5000 to 68000. The nearest is at least 3750 from the player at 1250,
// so marking gets past the reach check and meets the limit of 64.
std::string SixtyFourFar() {
    json points = json::array();
    for (int k = 0; k < 64; ++k) {
        points.push_back({k * 1000 + 5000, 0, 0});
    }
    return json{{"stg105Camp", points}}.dump();
}

// The distances sit around the range of 500. A camp exactly 500 away is out of reach: z -300
// against -800 allows a new mark, and x 1750 against 1250 leaves nothing to forget.
// ForgetTheNearestInReach has camps 350 and 50 away and loses the second, though it is not first
// in the list. WhereNearestOfTheStageRoundedUp stands 811.25 from its camp and reports 812. In the
// written file stages are ordered by number, 99 before 105, and points already there keep their
// number format, 1 and not 1.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CampTable,
    testing::Values(
        CampCase{"HereWithNoFile", Run::Here, nullptr, "null", std::nullopt,
                 "[Pantrix] Camp marked: stage 105 at [1250.0, 35.5, -800.0]",
                 "{\n  \"stg105Camp\": [\n    [1250.0, 35.5, -800.0]\n  ]\n}\n"},
        CampCase{"HereInReachOfTheList", Run::Here, nullptr, kNear105.c_str(), std::nullopt,
                 "[Pantrix] Camp already listed: stage 105 at [1200.0, 35.5, -840.0] is in reach"},
        CampCase{"HereInReachOfAMarkedOne", Run::Here, nullptr, "null",
                 R"({"stg105Camp": [[0, 0, 0], [1499.5, 35.5, -800]]})",
                 "[Pantrix] Camp already listed: stage 105 at [1499.5, 35.5, -800.0] is in reach"},
        // Other stages' camps and members Pantrix does not use stay; stages in their order.
        CampCase{
            "HereOutOfReachKeepsTheRest", Run::Here, nullptr, "null",
            R"({"version": 2, "stg99Camp": [[1, 2, 3]], "stg105Camp": [[1250, 35.5, -300]]})",
            "[Pantrix] Camp marked: stage 105 at [1250.0, 35.5, -800.0]",
            "{\n  \"stg99Camp\": [\n    [1, 2, 3]\n  ],\n  \"stg105Camp\": [\n"
            "    [1250, 35.5, -300],\n    [1250.0, 35.5, -800.0]\n  ],\n  \"version\": 2\n}\n"},
        CampCase{"HereBesideAnotherStagesCamp", Run::Here, nullptr, "null",
                 R"({"stg106Camp": [[1250, 35.5, -800]]})",
                 "[Pantrix] Camp marked: stage 105 at [1250.0, 35.5, -800.0]",
                 "{\n  \"stg105Camp\": [\n    [1250.0, 35.5, -800.0]\n  ],\n  \"stg106Camp\": [\n"
                 "    [1250, 35.5, -800]\n  ]\n}\n"},
        CampCase{"HereInAStageWithoutTheRule", Run::Here,
                 [](sim_game::SimGame& g) { g.SetStage(405); }, "null", std::nullopt,
                 "[Pantrix] No supply point rule in stage 405, camp skipped"},
        CampCase{"HereAtTheTitleScreen", Run::Here,
                 [](sim_game::SimGame& g) { g.SetPlayerObject(0); }, "null", std::nullopt,
                 // the player object gone: the save in play is forgotten until a counter moves
                 "[Pantrix] Save in play not known yet, camp skipped"},
        CampCase{"HereWith64Marked", Run::Here, nullptr, "null", SixtyFourFar(),
                 "[Pantrix] Stage 105 has 64 marked camps, camp skipped"},
        CampCase{"HereNotJson", Run::Here, nullptr, "null", "{\"stg105Camp\": [[1, 2, 3]",
                 "[Pantrix] PantrixCamps.json is not a camp list Pantrix can read, camp skipped"},
        CampCase{"HereNotAnObject", Run::Here, nullptr, "null", "[[1, 2, 3]]",
                 "[Pantrix] PantrixCamps.json is not a camp list Pantrix can read, camp skipped"},
        CampCase{"HereAPointNotThreeNumbers", Run::Here, nullptr, "null",
                 R"({"stg105Camp": [[1, "2", 3]]})",
                 "[Pantrix] PantrixCamps.json is not a camp list Pantrix can read, camp skipped"},
        CampCase{"HereACoordinateBeyondTheFloatRange", Run::Here, nullptr, "null",
                 R"({"stg105Camp": [[1e39, 2, 3]]})",
                 "[Pantrix] PantrixCamps.json is not a camp list Pantrix can read, camp skipped"},
        CampCase{"HereTextAfterTheList", Run::Here, nullptr, "null",
                 "{\"stg101Camp\": [[1, 2, 3]]}\n{\"stg102Camp\": [[1, 2, 3]]}",
                 "[Pantrix] PantrixCamps.json is not a camp list Pantrix can read, camp skipped"},
        CampCase{"ForgetTheNearestInReach", Run::Forget, nullptr, "null",
                 R"({"stg105Camp": [[1600, 35.5, -800], [1300, 35.5, -800], [1250, 35.5, 900]]})",
                 "[Pantrix] Camp forgotten: stage 105 at [1300.0, 35.5, -800.0]",
                 "{\n  \"stg105Camp\": [\n    [1600, 35.5, -800],\n    [1250, 35.5, 900]\n  ]\n}"
                 "\n"},
        CampCase{"ForgetTheLastOfAStage", Run::Forget, nullptr, "null",
                 R"({"stg105Camp": [[1250, 35.5, -800]], "stg106Camp": [[1, 2, 3]]})",
                 "[Pantrix] Camp forgotten: stage 105 at [1250.0, 35.5, -800.0]",
                 "{\n  \"stg106Camp\": [\n    [1, 2, 3]\n  ]\n}\n"},
        CampCase{"ForgetNoneInReach", Run::Forget, nullptr, "null",
                 R"({"stg105Camp": [[1750, 35.5, -800]], "stg106Camp": [[1250, 35.5, -800]]})",
                 "[Pantrix] No marked camp in reach, forget skipped"},
        CampCase{"ForgetOnlyTheListsInReach", Run::Forget, nullptr, kNear105.c_str(), std::nullopt,
                 "[Pantrix] The camp in reach is in StageCoordList.json, forget skipped"},
        CampCase{"ForgetBrokenFile", Run::Forget, nullptr, "null", "{\"stg105Camp\": [[1250,",
                 "[Pantrix] PantrixCamps.json is not a camp list Pantrix can read, forget skipped"},
        CampCase{"ForgetInAStageWithoutTheRule", Run::Forget,
                 [](sim_game::SimGame& g) { g.SetStage(405); }, "null", std::nullopt,
                 "[Pantrix] No supply point rule in stage 405, forget skipped"},
        CampCase{"WhereInReach", Run::Where, nullptr, kNear105.c_str(), std::nullopt,
                 "[Pantrix] Stage 105 at [1250.0, 35.5, -800.0]: camp in reach"},
        CampCase{
            "WhereNearestOfTheStageRoundedUp", Run::Where,
            [](sim_game::SimGame& g) { g.SetPosition(1250, 35.5f, 11.25f); },
            R"({"stg105Camp": [[1250, 35.5, -800], [9000, 0, 0]], "stg106Camp": [[1250, 35.5, 11]]})",
            std::nullopt,
            "[Pantrix] Stage 105 at [1250.0, 35.5, 11.2]: nearest camp 812 units away (Range "
            "500)"},
        CampCase{"WhereNoCampListed", Run::Where, nullptr, "null", std::nullopt,
                 "[Pantrix] Stage 105 at [1250.0, 35.5, -800.0]: no camp listed"},
        CampCase{"WhereOutsideTheRule", Run::Where, [](sim_game::SimGame& g) { g.SetStage(405); },
                 "null", std::nullopt,
                 "[Pantrix] Stage 405 at [1250.0, 35.5, -800.0]: no supply point rule here"},
        CampCase{"WhereAtTheTitleScreen", Run::Where,
                 [](sim_game::SimGame& g) { g.SetPlayerObject(0); }, "null", std::nullopt,
                 "[Pantrix] Player not in a playable stage, where skipped"}),
    [](const testing::TestParamInfo<CampCase>& p) { return p.param.name; });

// A camp marked is in use for the refill's rule and the automatic refill's look at once, and
// forgetting it takes it away as quickly; the list in use was the file as loaded, not read again.
TEST_F(Camps, AMarkIsInUseAtOnce) {
    pantrix::g_settings.AutoRefill = true;
    // Both questions are asked before the mark, after it and after the forget, so the marked camp
    // alone accounts for the change in the answers.
    EXPECT_FALSE(pantrix::LookAtCamp().inReach);
    EXPECT_FALSE(pantrix::IsNearSupplyPoint("refill"));
    pantrix::MarkCampHere();
    EXPECT_TRUE(pantrix::LookAtCamp().inReach);
    EXPECT_TRUE(pantrix::IsNearSupplyPoint("refill"));
    pantrix::ForgetCampHere();
    EXPECT_FALSE(pantrix::LookAtCamp().inReach);
    EXPECT_FALSE(pantrix::IsNearSupplyPoint("refill"));
}

// Stands in for the step that writes the new file; nothing reaches the disk.
bool Fails(const fs::path&, std::string_view) {
    return false;
}
// Leaves the first half of the bytes in the new file and then reports failure, so a partial file
// really exists that the caller has to remove.
bool FailsAfterWriting(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    return false;
}
// Fails once the new file is complete, so the caller has to remove a whole file while the old one
// stays in place.
bool MoveFails(const fs::path&, const fs::path&) {
    return false;
}

// A disk that refuses the new file, half of it or the replace leaves the old file byte for byte,
// no temporary file, and the camps in use as they were.
TEST_F(Camps, AFailedWriteLeavesTheOldFile) {
    // The old camp is at least 3750 units from the player, so marking is not answered with
    // "already listed" and goes on to the write.
    const std::string old = R"({"stg105Camp": [[5000, 0, 0]]})";
    const pantrix::disk::ReplaceSteps system = pantrix::disk::SystemReplaceSteps();
    // Each round swaps one step and keeps the system's other one. The pairs deduce the same type,
    // a const char* and a ReplaceSteps, as a braced list in a range for needs.
    for (const auto& [what, steps] :
         {std::pair{"new file refused", pantrix::disk::ReplaceSteps{&Fails, system.moveOver}},
          std::pair{"disk full halfway",
                    pantrix::disk::ReplaceSteps{&FailsAfterWriting, system.moveOver}},
          std::pair{"replace refused", pantrix::disk::ReplaceSteps{system.writeNew, &MoveFails}}}) {
        SCOPED_TRACE(what);
        // File and list are set anew in each round, so one round's outcome cannot carry over into
        // the next. Put writes through its own stream and is not affected by the swapped steps.
        Put(kCamps, old);
        // Loaded here, unlike in CampTable, so the last check shows that the refused camp was not
        // left in the list in memory.
        pantrix::g_campList = json::parse(old);
        pantrix::disk::SetReplaceSteps(steps);
        testing_loader::ClearLines();
        pantrix::MarkCampHere();
        // Matches the whole list: one line for the refusal and no "Camp marked" beside it.
        EXPECT_THAT(testing_loader::Texts(),
                    testing::ElementsAre("[Pantrix] PantrixCamps.json could not be written, camp "
                                         "skipped"));
        EXPECT_EQ(Bytes(kCamps), old);
        EXPECT_FALSE(fs::exists(Path("PantrixCamps.json.new")));
        EXPECT_EQ(pantrix::g_campList, json::parse(old));
    }
}

}  // namespace
