// AutoRefill over a simulated game, with the real refill, on the virtual clock: which looks are
// arrivals, what an arrival writes and says, and what a pass with it on costs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/last_setout.h"
#include "config/settings.h"
#include "config/supply_points.h"
#include "counted_allocations.h"
#include "host/camp/camp_reach.h"
#include "host/play/slot_follow.h"
#include "host/restore/take_back.h"
#include "host/restore/undo.h"
#include "link/console_link.h"
#include "plugin/auto_refill.h"
#include "plugin/worker.h"
#include "recording_loader.h"
#include "sim_game.h"
#include "virtual_os.h"
#include "virtual_socket.h"
#include "watched_memory.h"

namespace {

using namespace std::chrono_literals;
using counted_allocations::g_allocations;
using counted_allocations::g_countAllocations;
using pantrix::Address;
using sim_game::Item;
using sim_game::SimGame;
using testing::ElementsAreArray;

// These tests play a simulated game under a virtual clock and check when the automatic refill
// acts, what it logs and what it costs. The fixture resets the plug-in's global state, sets up one
// save standing at a camp and routes the plug-in's memory access through a counting wrapper. Most
// cases move the player, call the arrival look every 100 ms, then compare the logged lines and the
// carried items. The title screen and cost tests drive the whole worker pass instead, because they
// depend on which save is in play or on the calls a full pass makes.
constexpr std::uint32_t kSetout = 5;
const Item kUsed{11, 1};  // what is left of item 11 after the player used some

// The whole line of a landed arrival: the lead "Arrived at camp: " goes between the prefix and the
// text a refill by key logs. The number and name must match kSetout and the name given in SetUp,
// or nearly every expected list here fails.
const std::string kArrived = "[Pantrix] Arrived at camp: Pantrix form Set5 [Hunting kit]";

// A memory that counts the range checks (a system call each in the plug-in) and guarded loads.
class CountingMemory : public sim_game::WatchedMemory {
  public:
    using WatchedMemory::WatchedMemory;
    // Counted before it is forwarded, so a check that fails counts as well. Forwarding to
    // WatchedMemory keeps that class's own behaviour in force.
    bool Readable(Address address, std::size_t size) override {
        ++checks;
        return WatchedMemory::Readable(address, size);
    }
    std::optional<std::uint32_t> LoadU32(Address address) override {
        ++loads;
        return WatchedMemory::LoadU32(address);
    }
    // Shares one counter with LoadU32, so following a pointer and reading a number each weigh one
    // load in the cost test.
    std::optional<Address> LoadPointer(Address address) override {
        ++loads;
        return WatchedMemory::LoadPointer(address);
    }
    // Both counters only grow here. CountedPass sets them to zero before the pass it measures.
    int checks = 0;
    int loads = 0;
};

// Public: the cases' steps play on it.
class AutoRefillFixture : public testing::Test {
  public:
    // The plug-in keeps its state in globals that outlive a test, so the take-back, the undo
    // record, the save in play, the camp reach and the arrival are all cleared here. Without that,
    // an arrival or undo record from one case could change the lines of the next.
    void SetUp() override {
        testing_loader::Reset();
        virtual_os::Reset();
        virtual_socket::Reset();
        pantrix::g_settings = pantrix::Settings();
        pantrix::g_settings.AutoRefill = true;
        // The simulated storage holds none of the setout's items. Refilling without it keeps a
        // landed arrival to the single line kArrived, which the exact line lists depend on.
        pantrix::g_settings.NoStock = true;
        pantrix::g_currentSetout = kSetout;
        pantrix::g_consoleLink = pantrix::ConsoleLink();
        // All three stages have their camp at the same point, so a case can change the stage
        // without moving the player and still be at a camp.
        pantrix::g_supplyPointList = nlohmann::json::parse(
            R"({"stg105Camp": [[1000, 0, 0]], "stg106Camp": [[1000, 0, 0]],
                "stg200Camp": [[1000, 0, 0]]})");
        // The list is assigned directly instead of being loaded, so the load count is raised by
        // hand along with it. The cases that swap the list in mid-test do the same.
        ++pantrix::g_configurationLoads;
        pantrix::ResetTakeBack();
        pantrix::ForgetUndo();
        pantrix::ResetSaveInPlay();
        pantrix::ResetCampReach();
        pantrix::ResetArrival();

        game_.Install(0);
        game_.SetSetoutName(kSetout, "Hunting kit");
        game_.SetSetoutItem(kSetout, 0, {11, 3});
        game_.SetSetoutItem(kSetout, 1, {12, 2});
        // Item 90 is not in the setout, so a refill has something to change from the start, and an
        // undo has a recognisable state to return to.
        game_.SetCarried(0, {90, 1});
        game_.SetStage(105);
        AtCamp();
        pantrix::UseMemory(memory_);
    }

    // memory_ is destroyed with the fixture, so the default memory is put back in use while
    // memory_ still exists.
    void TearDown() override {
        pantrix::UseMemory(pantrix::DefaultMemory());
        pantrix::g_supplyPointList = nullptr;
        virtual_os::Reset();
    }

    // The camp point is (1000, 0, 0). This spot is 200 and 300 away on two axes, about 361 in a
    // straight line, and counts as within reach; the spot in Away is 600 away and counts as out of
    // reach.
    void AtCamp() { game_.SetPosition(1200, 0, -300); }
    void Away() { game_.SetPosition(1600, 0, 0); }
    // Leaves 1 of item 11 where the setout wants 3, so a further refill would show in the carried
    // items. Without it a second refill would change nothing and go unnoticed.
    void Use() { game_.SetCarried(0, kUsed); }

    // The automatic refill's look once every 100 ms, as the main loop makes it.
    void Passes(std::chrono::milliseconds duration) {
        // The end is fixed before the loop and the clock moves after each look. If the looks
        // themselves take no time, Passes(1s) looks at 0, 100, ... 900 ms and leaves the clock at
        // 1000 ms, where the next call makes its first look.
        const auto end = virtual_os::Elapsed() + duration;
        while (virtual_os::Elapsed() < end) {
            pantrix::RefillOnArrival();
            virtual_os::Advance(100ms);
        }
    }

    // Must stay declared before memory_, which is built from this game's image and must not
    // outlive it.
    SimGame game_;
    CountingMemory memory_{game_.Image()};
};

// --- When the player arrives --------------------------------------------------------------------

struct ArrivalCase {
    const char* name;
    std::function<void(AutoRefillFixture&)> play;
    // Compared in full and in order, so a line too many fails the case. An empty list means that
    // nothing may be logged.
    std::vector<std::string> lines;
    bool refilled;  // the carried items are the setout's afterwards
};

// GoogleTest finds this overload by argument lookup and prints the case's name in failure
// messages.
void PrintTo(const ArrivalCase& c, std::ostream* out) {
    *out << c.name;
}

class Arrival : public AutoRefillFixture, public testing::WithParamInterface<ArrivalCase> {};

TEST_P(Arrival, RefillsOncePerArrival) {
    GetParam().play(*this);
    EXPECT_THAT(testing_loader::Texts(), ElementsAreArray(GetParam().lines));
    // Both setout entries must match, {11, 3} and {12, 2}. The result is compared with the flag,
    // so a case with refilled false also fails if a refill it did not expect went through.
    EXPECT_EQ(game_.Carried(0) == (Item{11, 3}) && game_.Carried(1) == (Item{12, 2}),
              GetParam().refilled);
}

INSTANTIATE_TEST_SUITE_P(
    AutoRefill, Arrival,
    testing::Values(ArrivalCase{"first_look_in_the_stage_at_camp_and_staying",
                                [](auto& f) { f.Passes(3s); },
                                {kArrived},
                                true},
                    ArrivalCase{"walking_into_reach",
                                [](auto& f) {
                                    f.Away();
                                    f.Passes(8s);
                                    f.AtCamp();
                                    f.Passes(3s);
                                },
                                {kArrived},
                                true},
                    ArrivalCase{"stepping_out_briefly_is_no_new_arrival",
                                [](auto& f) {
                                    f.Passes(1s);
                                    f.Use();
                                    f.Away();
                                    // The looks out of reach run from 1000 to 5700 ms and the
                                    // player is back for the look at 5800 ms. That is 4800 ms
                                    // after the first look away and 4900 ms after the last one at
                                    // camp, under 5 s by either measure. The used item stays at 1,
                                    // which proves that no second refill ran.
                                    f.Passes(4800ms);
                                    f.AtCamp();
                                    f.Passes(2s);
                                },
                                {kArrived},
                                false},
                    ArrivalCase{"out_of_reach_5_s_and_back_refills_again",
                                [](auto& f) {
                                    f.Passes(1s);
                                    f.Use();
                                    f.Away();
                                    // Looks out of reach run from 1000 to 6000 ms and the player
                                    // is back at 6100 ms, so 5 s have passed whether counted from
                                    // the first look away or from the last one at camp.
                                    f.Passes(5100ms);
                                    f.AtCamp();
                                    f.Passes(2s);
                                },
                                {kArrived, kArrived},
                                true},
                    ArrivalCase{"another_stage_is_a_new_arrival_at_once",
                                [](auto& f) {
                                    f.Passes(1s);
                                    f.Use();
                                    // The player does not move and no 5 s pass: the change of
                                    // stage alone makes the arrival.
                                    f.game_.SetStage(106);
                                    f.Passes(1s);
                                },
                                {kArrived, kArrived},
                                true},
                    ArrivalCase{"a_loading_screen_between_is_a_new_arrival",
                                [](auto& f) {
                                    f.Passes(1s);
                                    f.Use();
                                    // With no player object there is no position to look at. The
                                    // position and the stage are the same before and after, so
                                    // only the gap can make the second arrival.
                                    f.game_.SetPlayerObject(0);
                                    f.Passes(6s);
                                    f.game_.SetPlayerObject(sim_game::kPlayerObject);
                                    f.Passes(1s);
                                },
                                {kArrived, kArrived},
                                true},
                    ArrivalCase{"a_refill_that_would_change_nothing_says_nothing",
                                [](auto& f) {
                                    f.Passes(1s);
                                    f.Away();
                                    // Long enough for a new arrival, but nothing was used, so the
                                    // carried items already match the setout. The refill has
                                    // nothing to write and logs no second line.
                                    f.Passes(6s);
                                    f.AtCamp();
                                    f.Passes(1s);
                                },
                                {kArrived},
                                true},
                    ArrivalCase{"a_refusal_is_said_once_per_arrival",
                                [](auto& f) {
                                    // A setout without a name is refused as empty. The 30 looks
                                    // that follow all find the player at camp, yet only one line
                                    // is expected.
                                    f.game_.SetSetoutName(kSetout, "");
                                    f.Passes(3s);
                                },
                                {"[Pantrix] Arrived at camp: setout is empty"},
                                false},
                    ArrivalCase{"no_list_never_refills",
                                [](auto& f) {
                                    pantrix::g_supplyPointList = nullptr;
                                    ++pantrix::g_configurationLoads;
                                    f.Passes(3s);
                                },
                                {},
                                false},
                    ArrivalCase{"a_stage_outside_101_to_199_never_refills",
                                [](auto& f) {
                                    // The list does hold a camp for stage 200 at this very point,
                                    // so the stage number is what rules the refill out, not a
                                    // missing entry.
                                    f.game_.SetStage(200);
                                    f.Passes(3s);
                                },
                                {},
                                false},
                    ArrivalCase{"a_reload_that_moves_the_camp_point_is_seen",
                                [](auto& f) {
                                    f.Away();
                                    f.Passes(1s);
                                    // The player stands still at x = 1600 while the camp point
                                    // moves there, so the distance drops from 600 to 0. A reach
                                    // worked out from the old list would miss it.
                                    pantrix::g_supplyPointList =
                                        nlohmann::json::parse(R"({"stg105Camp": [[1600, 0, 0]]})");
                                    ++pantrix::g_configurationLoads;
                                    f.Passes(1s);
                                },
                                {kArrived},
                                true}),
    [](const testing::TestParamInfo<ArrivalCase>& test) { return std::string(test.param.name); });

// --- What an arrival leaves ---------------------------------------------------------------------

TEST_F(AutoRefillFixture, TheKeyHasNoLeadAndUndoUndoesAnArrivalAsAnyRefill) {
    Passes(1s);
    pantrix::RefillInPlay();  // the refill key: nothing to change, the plain line
    pantrix::UndoInPlay();    // the key's refill, which changed nothing
    // Gives the next arrival a change to make and the last undo a state to return to: item 11 goes
    // from 1 to 3 and back to 1.
    game_.SetCarried(0, kUsed);
    Away();
    Passes(6s);
    AtCamp();
    Passes(1s);
    pantrix::UndoInPlay();
    EXPECT_THAT(
        testing_loader::Texts(),
        ElementsAreArray({kArrived, std::string("[Pantrix] Pantrix form Set5 [Hunting kit]"),
                          std::string("[Pantrix] Undo: back to before the refill from "
                                      "Set5 [Hunting kit]"),
                          kArrived,
                          std::string("[Pantrix] Undo: back to before the refill from "
                                      "Set5 [Hunting kit]")}));
    EXPECT_EQ(game_.Carried(0), kUsed);
}

TEST_F(AutoRefillFixture, EveryLineOfAnArrivalWithStorageIsLed) {
    pantrix::g_settings.NoStock = false;  // storage holds none of the setout's items: NotEnough
    Passes(1s);
    const std::vector<std::string> lines = testing_loader::Texts();
    // The setout wants 3 of item 11 and storage has none, hence -3. The landing line is still
    // expected, so a shortage does not stop the refill. Both are searched for without fixing their
    // order or the other lines.
    EXPECT_THAT(lines,
                testing::Contains(std::string("[Pantrix] Arrived at camp: NotEnough 11 c -3")));
    EXPECT_THAT(lines, testing::Contains(kArrived));
    for (const std::string& line : lines) {
        EXPECT_THAT(line, testing::StartsWith("[Pantrix] Arrived at camp: "));
    }
}

TEST_F(AutoRefillFixture, AnArrivalThatChangesNothingKeepsTheLastRefillToUndo) {
    Passes(1s);  // lands
    Away();
    Passes(6s);
    AtCamp();
    Passes(1s);  // changes nothing
    // Drops the arrival's line so that the list below holds only what the undo says.
    testing_loader::ClearLines();
    pantrix::UndoInPlay();
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAreArray({std::string("[Pantrix] Undo: back to before the refill from "
                                              "Set5 [Hunting kit]")}));
    // Back to the item carried before the first arrival. Had the second arrival replaced the
    // record, the undo could not reach this state.
    EXPECT_EQ(game_.Carried(0), (Item{90, 1}));
}

TEST_F(AutoRefillFixture, WithSoundOnAnArrivalCuesAndOneThatChangesNothingDoesNot) {
    pantrix::g_settings.Sound = true;
    Passes(1s);
    Away();
    Passes(6s);
    AtCamp();
    Passes(1s);
    // Two arrivals but one cue: the second finds the carried items already at the setout.
    EXPECT_EQ(virtual_os::Calls().cue, 1);
    EXPECT_THAT(virtual_os::Events(), testing::Contains("cue done"));
}

// --- A save loaded from the title screen --------------------------------------------------------

// Save 0 played at its camp, the title screen for 6 s, then save 1 loaded straight into its camp,
// on the main loop's passes: the player object back and save 1's counter starting to move, in
// either order. The arrival waits until save 1 is seen moving, then refills save 1 once; save 0
// is never written again.
struct TitleCase {
    const char* name;
    // 300 means that save 1's counter starts 300 ms after the player object is back, 0 that both
    // come together, and -1000 that the counter leads by one second.
    int counterAfterPlayerMs;  // negative: the counter moves first, the player object comes later
};

void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << c.name;
}

class TitleScreen : public AutoRefillFixture, public testing::WithParamInterface<TitleCase> {
  protected:
    // Unlike Passes, this does not move the clock itself. The loop ends only because WorkerPass
    // spends virtual time, and the sleeps in it also drive the counter through the hook set in the
    // test.
    void WorkerPasses(std::chrono::milliseconds duration) {
        const auto end = virtual_os::Elapsed() + duration;
        while (virtual_os::Elapsed() < end) {
            pantrix::WorkerPass();
        }
    }
    // The save whose counter goes up by one at each sleep. Empty means that no counter moves, as
    // on the title screen.
    std::optional<std::uint32_t> advancing_;
};

TEST_P(TitleScreen, TheArrivalWaitsForTheSaveInPlayAndRefillsItOnce) {
    const int after = GetParam().counterAfterPlayerMs;
    game_.Install(1);
    game_.SetSetoutName(kSetout, "Save 1 kit");
    game_.SetSetoutItem(kSetout, 0, {21, 4});
    game_.SetCarried(0, {91, 1});
    // The setters write to the save installed last, so save 1 is filled first and save 0 put back
    // afterwards. Save 1 is not installed again later: from then on it shows as the save in play
    // only through its moving counter.
    game_.Install(0);
    pantrix::UseMemory(memory_);
    virtual_os::OnSleep([this](std::chrono::milliseconds) {
        if (advancing_) {
            const pantrix::Address counter = SimGame::CounterAddress(*advancing_);
            game_.SetCounter(*advancing_, game_.Image().PeekU32(counter) + 1);
        }
    });
    advancing_ = 0;
    WorkerPasses(1s);
    // Save 0 now differs from its setout, so a refill that wrongly went to save 0 would alter the
    // bytes copied below.
    Use();
    const std::vector<std::uint8_t> save0 =
        game_.Image().PeekBytes(SimGame::SlotRecord(0) + pantrix::host_map::kCarriedItems,
                                pantrix::host_map::kCarriedBytes);

    advancing_.reset();
    game_.SetPlayerObject(0);
    WorkerPasses(6s);
    // A negative value starts the counter while the player object is still absent. The assignment
    // further down then changes nothing for that case.
    if (after < 0) {
        advancing_ = 1;
        WorkerPasses(std::chrono::milliseconds(-after));
    }
    game_.SetPlayerObject(sim_game::kPlayerObject);
    if (after > 0) {
        WorkerPasses(std::chrono::milliseconds(after));
    }
    advancing_ = 1;
    WorkerPasses(2s);

    // All three orders must give the same four lines, even when the counter starts a second ahead
    // of the player. The refusal appears once although the passes go on, and the refill comes
    // after the line that names save 1.
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAreArray({kArrived,
                                  std::string("[Pantrix] Arrived at camp: Save in play not known "
                                              "yet, refill skipped"),
                                  std::string("[Pantrix] Loaded Save Slot 1"),
                                  std::string("[Pantrix] Arrived at camp: Pantrix form Set5 "
                                              "[Save 1 kit]")}));
    EXPECT_EQ(game_.Image().PeekBytes(SimGame::SlotRecord(0) + pantrix::host_map::kCarriedItems,
                                      pantrix::host_map::kCarriedBytes),
              save0);
    // A carried entry starts with its item id, so 21 shows that save 1's setout replaced the item
    // 91 it carried before.
    EXPECT_EQ(game_.Image().PeekU32(SimGame::SlotRecord(1) + pantrix::host_map::kCarriedItems),
              21u);
    // The hook captures this fixture, so it is taken off before the fixture is destroyed.
    virtual_os::OnSleep(nullptr);
}

INSTANTIATE_TEST_SUITE_P(AutoRefill, TitleScreen,
                         testing::Values(TitleCase{"player_back_first_counter_300_ms_later", 300},
                                         TitleCase{"both_at_once", 0},
                                         TitleCase{"counter_first_player_back_1_s_later", -1000}),
                         [](const testing::TestParamInfo<TitleCase>& test) {
                             return std::string(test.param.name);
                         });

// A passing refusal keeps the arrival: said once, tried again each pass at camp, and refilled
// once it has passed. Here the save data is read-only for half a second.
TEST_F(AutoRefillFixture, APassingRefusalKeepsTheArrivalAndRefillsOnceItHasPassed) {
    game_.Image().SetWritable(sim_game::kSaveData, false);
    for (int pass = 0; pass < 5; ++pass) {
        pantrix::WorkerPass();
    }
    // The player has not left the camp, so no new arrival can explain the refill that follows: it
    // has to come from the one that was refused.
    game_.Image().SetWritable(sim_game::kSaveData, true);
    for (int pass = 0; pass < 10; ++pass) {
        pantrix::WorkerPass();
    }
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAreArray({std::string("[Pantrix] Arrived at camp: Save data not writable, "
                                              "refill skipped"),
                                  kArrived}));
    EXPECT_EQ(game_.Carried(0), (Item{11, 3}));
}

// --- What a pass costs with AutoRefill ----------------------------------------------------------

struct Cost {
    virtual_os::CallCounts calls;
    int allocations;
    int checks;
    int loads;
};

// Measures exactly one worker pass. Event recording is off meanwhile, every counter starts from
// zero, and allocations are counted only around the call itself, so neither the setup nor the
// returned result adds to the figures.
Cost CountedPass(CountingMemory& memory) {
    virtual_os::KeepEvents(false);
    virtual_os::Calls() = {};
    memory.checks = 0;
    memory.loads = 0;
    g_allocations = 0;
    g_countAllocations = true;
    pantrix::WorkerPass();
    g_countAllocations = false;
    virtual_os::KeepEvents(true);
    return {virtual_os::Calls(), g_allocations, memory.checks, memory.loads};
}

TEST_F(AutoRefillFixture, APassAtCampAddsLoadsButNoSystemCallAndNoAllocation) {
    pantrix::g_consoleLink.connected = pantrix::ConnectConsole();
    testing_loader::ClearLines();
    // These passes get the one-time work out of the way. A refill or a first check of the links
    // inside a measured pass would spoil the comparison.
    pantrix::WorkerPass();  // arrives and refills; the links are checked once
    pantrix::WorkerPass();
    pantrix::g_settings.AutoRefill = false;
    // The baseline, taken at camp. Only the loads are compared with it; the other figures are held
    // to fixed numbers.
    const Cost off = CountedPass(memory_);
    pantrix::g_settings.AutoRefill = true;

    for (const bool atCamp : {true, false}) {
        SCOPED_TRACE(atCamp ? "at camp" : "out of reach");
        if (atCamp) {
            AtCamp();
        } else {
            Away();
        }
        // The clock moves too little between these passes to make a new arrival, so what is
        // measured is the look alone.
        const Cost on = CountedPass(memory_);
        std::printf(
            "AutoRefill pass %s: %d receive/wait calls, %d key queries, %d range checks, %d "
            "guarded loads (%d without AutoRefill), %d clock reads, %d allocations\n",
            atCamp ? "at camp" : "out of reach", on.calls.net, on.calls.key, on.checks, on.loads,
            off.loads, on.calls.clock, on.allocations);
        EXPECT_EQ(on.calls.net + on.calls.key, 4);
        EXPECT_EQ(on.calls.foreground + on.calls.pad + on.calls.sleep + on.calls.pause, 0);
        EXPECT_EQ(on.checks, 0);
        // The player anchor, the player, the stage record, the stage id and the position's three.
        EXPECT_EQ(on.loads - off.loads, 7);
        EXPECT_EQ(on.allocations, 0);
    }
    // Still the single line from the first pass: neither switching AutoRefill off and on nor one
    // pass out of reach counts as an arrival.
    EXPECT_THAT(testing_loader::Texts(), ElementsAreArray({kArrived}));
}

}  // namespace
