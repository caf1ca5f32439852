// Undo of the last refill that landed: memory byte for byte and the lines, for each way a player
// can get there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "game/memory_map.h"
#include "host/play/refill.h"
#include "host/restore/take_back.h"
#include "host/restore/undo.h"
#include "plugin/console_commands.h"
#include "refill_fixture.h"
#include "watched_memory.h"

namespace {

using sim_game::SimGame;
using sim_game::WatchedMemory;
namespace map = pantrix::host_map;

constexpr std::uint32_t A = 101, B = 102, C = 103, D = 104, E = 105;
constexpr std::int32_t kSetout = 3;

void Arrange(SimGame& game) {
    pantrix::g_currentSetout = kSetout;
    game.SetSetoutName(kSetout, "Hunt");
    game.SetSetoutItem(kSetout, 0, {A, 5});
    game.SetSetoutItem(kSetout, 1, {D, 10});
    game.SetSetoutItem(kSetout, 3, {E, 5});
    std::vector<std::uint8_t> tail(map::kTailSize);
    for (std::size_t i = 0; i < tail.size(); ++i) {
        tail[i] = static_cast<std::uint8_t>(i * 3 + 7);
    }
    game.SetSetoutTail(kSetout, tail);
    const std::vector<std::uint8_t> liveTail(map::kTailSize, 0x5A);
    game.Image().Poke(game.LiveTail(), liveTail.data(), liveTail.size());
    const std::vector<std::uint8_t> mark(8, 0xEE);
    for (std::uint32_t i = 0; i < map::kCarriedCount; ++i) {
        game.Image().Poke(game.CarriedEntry(i) + 8, mark.data(), 8);
    }
    game.SetCarried(0, {A, 2});
    game.SetCarried(2, {B, 4});
    game.SetStorage(1, {D, 4});
    game.SetStorage(2, {A, 10});
    game.SetStorage(3, {E, 20});
    game.SetStorage(4, {B, 1});
}

const char* const kLanded = "[Pantrix] Pantrix form Set3 [Hunt]";
const char* const kUndone = "[Pantrix] Undo: back to before the refill from Set3 [Hunt]";
const char* const kNothing = "[Pantrix] Nothing to undo";

// The refill lands; then the game puts one E in carried entry 5, which a second refill moves into
// storage, and that refill's write `at` fails (with `andAfter`, every write from it on, until the
// page comes back). With the game's E gone again, an undo.
void UndoAfterASecondRefillStoppedAt(SimGame& game, WatchedMemory& watched, int at, bool andAfter) {
    pantrix::Refill();
    game.SetCarried(5, {E, 1});
    watched.failWrite = [at, andAfter, n = 0](std::size_t, pantrix::Address) mutable {
        ++n;
        return andAfter ? n >= at : n == at;
    };
    pantrix::Refill();
    if (andAfter) {
        pantrix::Undo();  // refused: the take-back is pending until the page comes back
    }
    watched.failWrite = nullptr;
    pantrix::ContinueTakeBack();  // nothing to do unless pending
    pantrix::Undo();
    game.SetCarried(5, {});
}

// Which memory the case ends with.
enum class Ends { AsBeforeTheRefill, AsAfterTheRefill, AsAfterTheGamesChange };

struct UndoCase {
    const char* name;
    void (*run)(SimGame& game, WatchedMemory& watched);
    std::vector<std::string> lines;
    Ends ends;
};

void PrintTo(const UndoCase& c, std::ostream* out) {
    *out << c.name;
}

class UndoTable : public GameTest, public testing::WithParamInterface<UndoCase> {};

TEST_P(UndoTable, MemoryAndLines) {
    const UndoCase& c = GetParam();
    Arrange(game_);
    const std::vector<std::uint8_t> before = RefillBytes(game_);
    WatchedMemory watched(game_.Image());
    pantrix::UseMemory(watched);

    c.run(game_, watched);

    EXPECT_THAT(testing_loader::Texts(), testing::ElementsAreArray(c.lines));
    EXPECT_EQ(pantrix::g_currentSetout, kSetout);
    if (c.ends == Ends::AsBeforeTheRefill) {
        EXPECT_EQ(RefillBytes(game_), before);
    } else {
        // Run the same refill on a fresh game for the bytes it leaves.
        SimGame fresh;
        fresh.Install(1);
        Arrange(fresh);
        pantrix::UseMemory(fresh.Image());
        pantrix::g_settings.LimitRange = false;
        pantrix::Refill();
        if (c.ends == Ends::AsAfterTheGamesChange) {
            fresh.SetCarried(0, {A, 4});
        }
        EXPECT_EQ(RefillBytes(game_), RefillBytes(fresh));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UndoTable,
    testing::Values(
        UndoCase{"Landed",
                 [](SimGame&, WatchedMemory&) {
                     pantrix::Refill();
                     pantrix::Undo();
                 },
                 {kLanded, kUndone},
                 Ends::AsBeforeTheRefill},
        UndoCase{"NoStock",
                 [](SimGame&, WatchedMemory&) {
                     pantrix::g_settings.NoStock = true;
                     pantrix::Refill();
                     pantrix::Undo();
                 },
                 {kLanded, kUndone},
                 Ends::AsBeforeTheRefill},
        UndoCase{"ItemsChangedSince",
                 [](SimGame& game, WatchedMemory&) {
                     pantrix::Refill();
                     game.SetCarried(0, {A, 4});  // the player used one A
                     pantrix::Undo();
                 },
                 {kLanded, "[Pantrix] Undo refused: the items changed since the refill"},
                 Ends::AsAfterTheGamesChange},
        // A refill that changed nothing leaves the one before it to undo.
        UndoCase{"TheSameRefillAgain",
                 [](SimGame&, WatchedMemory&) {
                     pantrix::Refill();
                     pantrix::Refill();
                     pantrix::Undo();
                 },
                 {kLanded, kLanded, kUndone},
                 Ends::AsBeforeTheRefill},
        UndoCase{"NothingYet",
                 [](SimGame&, WatchedMemory&) { pantrix::Undo(); },
                 {kNothing},
                 Ends::AsBeforeTheRefill},
        UndoCase{"Twice",
                 [](SimGame&, WatchedMemory&) {
                     pantrix::Refill();
                     pantrix::Undo();
                     pantrix::Undo();
                 },
                 {kLanded, kUndone, kNothing},
                 Ends::AsBeforeTheRefill},
        UndoCase{"AfterReload",
                 [](SimGame&, WatchedMemory&) {
                     pantrix::Refill();
                     const auto folder =
                         std::filesystem::temp_directory_path() / "pantrix-undo-reload";
                     std::filesystem::create_directories(folder);
                     std::filesystem::remove(folder / "PantrixLastSet.log");
                     pantrix::LoadConfigurationFrom(folder);
                     pantrix::Undo();
                 },
                 {kLanded, "[Pantrix] NO PantrixLastSet.log", kUndone},
                 Ends::AsBeforeTheRefill},
        // A second refill is stopped: when it is taken back whole, or stopped before its first
        // store, it changed nothing and the first one is still the one to undo.
        UndoCase{"AfterARefillTakenBackWhole",
                 [](SimGame& game, WatchedMemory& watched) {
                     UndoAfterASecondRefillStoppedAt(game, watched, 2, false);
                 },
                 {kLanded,
                  "[Pantrix] Carried items could not be written, refill stopped, memory is back "
                  "as it was",
                  kUndone},
                 Ends::AsBeforeTheRefill},
        UndoCase{"AfterARefillStoppedAtItsFirstStore",
                 [](SimGame& game, WatchedMemory& watched) {
                     UndoAfterASecondRefillStoppedAt(game, watched, 1, false);
                 },
                 {kLanded,
                  "[Pantrix] Storage could not be written, refill stopped, memory is back as it "
                  "was",
                  kUndone},
                 Ends::AsBeforeTheRefill},
        // Without storage the second refill empties the game's carried entries 5 and 6, and is
        // stopped at the second while the player picks up C into entry 5: the E it took stays
        // missing. That refill left a change, so it is the last one, and the first one is not
        // undone though all it wrote is still there.
        UndoCase{"AfterARefillThatLeftAChange",
                 [](SimGame& game, WatchedMemory& watched) {
                     pantrix::g_settings.NoStock = true;
                     pantrix::Refill();
                     game.SetCarried(5, {E, 1});
                     game.SetCarried(6, {B, 1});
                     watched.beforeWrite = [&game, n = 0](std::size_t, pantrix::Address) mutable {
                         if (++n == 2) {
                             game.SetCarried(5, {C, 3});
                         }
                     };
                     watched.failWrite = [n = 0](std::size_t, pantrix::Address) mutable {
                         return ++n == 2;
                     };
                     pantrix::Refill();
                     watched.beforeWrite = nullptr;
                     watched.failWrite = nullptr;
                     pantrix::Undo();
                     game.SetCarried(5, {});
                     game.SetCarried(6, {});
                 },
                 {kLanded,
                  "[Pantrix] Carried items could not be written, refill stopped, item 105 -1 "
                  "left changed",
                  kNothing},
                 Ends::AsAfterTheRefill},
        // The second refill's take-back waits for the save to be writable again; nothing is
        // undone meanwhile. Once it has put memory back, the first refill is the one to undo.
        UndoCase{"AfterARefillTakenBackLater",
                 [](SimGame& game, WatchedMemory& watched) {
                     UndoAfterASecondRefillStoppedAt(game, watched, 2, true);
                 },
                 {kLanded, "[Pantrix] The last refill is still being taken back",
                  "[Pantrix] Carried items could not be written, refill stopped, memory is back "
                  "as it was",
                  kUndone},
                 Ends::AsBeforeTheRefill},
        // The second refill stops at its very first store while the save data's link is broken:
        // it wrote nothing, so nothing waits, and the first refill is still the one to undo.
        UndoCase{"AfterARefillStoppedAtItsFirstStoreWithTheLinkBroken",
                 [](SimGame& game, WatchedMemory& watched) {
                     pantrix::Refill();
                     game.SetCarried(5, {E, 1});
                     const pantrix::Address link = sim_game::kSaveHolder + map::kSaveDataPointer;
                     watched.failWrite = [&game, link](std::size_t, pantrix::Address) {
                         game.Image().PokePointer(link, 0);
                         return true;
                     };
                     pantrix::Refill();
                     watched.failWrite = nullptr;
                     game.Image().PokePointer(link, sim_game::kSaveData);
                     game.SetCarried(5, {});
                     pantrix::Undo();
                 },
                 {kLanded,
                  "[Pantrix] Storage could not be written, refill stopped, memory is back as it "
                  "was",
                  kUndone},
                 Ends::AsBeforeTheRefill},
        // Refused far from a camp, nothing written; back in range the same record is undone.
        UndoCase{"TooFarAway",
                 [](SimGame& game, WatchedMemory&) {
                     pantrix::Refill();
                     game.SetStage(101);
                     pantrix::Undo();
                     game.SetStage(100);
                     pantrix::Undo();
                 },
                 {kLanded, "[Pantrix] Too far away from supply point",
                  "[Pantrix] Stage 101 has no camp listed: at a camp, camp here marks it", kUndone},
                 Ends::AsBeforeTheRefill},
        // The supply point rule cannot read the stage: the line names the undo, not a refill.
        UndoCase{"StageUnreadable",
                 [](SimGame& game, WatchedMemory&) {
                     pantrix::Refill();
                     const pantrix::Address link =
                         sim_game::kPlayerObject + map::kStageRecordPointer;
                     game.Image().PokePointer(link, 0);
                     pantrix::Undo();
                     game.Image().PokePointer(link, sim_game::kStageRecord);
                     pantrix::Undo();
                 },
                 {kLanded, "[Pantrix] Current stage not readable, undo skipped", kUndone},
                 Ends::AsBeforeTheRefill},
        // The save slot record moved: the record is for another save, which the undo leaves
        // alone; back on the save it was made on, the refill can still be undone.
        UndoCase{"TheSaveChanged",
                 [](SimGame& game, WatchedMemory&) {
                     pantrix::Refill();
                     game.Install(2);
                     pantrix::Undo();
                     game.Install(1);
                     pantrix::Undo();
                 },
                 {kLanded, kNothing, kUndone},
                 Ends::AsBeforeTheRefill},
        UndoCase{"Command",
                 [](SimGame&, WatchedMemory&) {
                     pantrix::RunConsoleCommand(pantrix::ParseConsoleCommand("pantrix undo"));
                     pantrix::Refill();
                     pantrix::RunConsoleCommand(pantrix::ParseConsoleCommand("pantrix undo\n"));
                 },
                 {kNothing, kLanded, kUndone},
                 Ends::AsBeforeTheRefill},
        // A store of the undo fails: what the undo put back is taken back, and the refill can
        // still be undone.
        UndoCase{"CutOff",
                 [](SimGame&, WatchedMemory& watched) {
                     pantrix::Refill();
                     const std::size_t refillWrites = watched.Writes().size();
                     watched.failWrite = [refillWrites](std::size_t number, pantrix::Address) {
                         return number == refillWrites + 3;
                     };
                     pantrix::Undo();
                     watched.failWrite = nullptr;
                     pantrix::Undo();
                 },
                 {kLanded,
                  "[Pantrix] Trailing block could not be written, undo stopped, memory is back as "
                  "it was",
                  kUndone},
                 Ends::AsBeforeTheRefill}));

// Storage short of D empties its entry, and the carried B, which storage does not hold, takes it in
// the same store: the undo finds the entry as the refill left it and puts it back whole.
TEST_F(GameTest, UndoPutsBackAnEntryEmptiedAndTakenByAnotherItem) {
    Arrange(game_);
    game_.SetStorage(0, {E + 10, 1});
    game_.SetStorage(4, {});
    const std::vector<std::uint8_t> before = RefillBytes(game_);

    pantrix::Refill();
    EXPECT_EQ(game_.Storage(1), (sim_game::Item{B, 4}));
    pantrix::Undo();

    EXPECT_THAT(testing_loader::Texts(),
                testing::ElementsAre("[Pantrix] NewItem 102 c 4", kLanded, kUndone));
    EXPECT_EQ(RefillBytes(game_), before);
}

// The game put another item, with the count the refill left, into an entry the refill lowered:
// the entry is compared whole, so the undo refuses and writes nothing.
TEST_F(GameTest, UndoIsRefusedWhenAnotherItemTookALoweredEntry) {
    Arrange(game_);
    pantrix::Refill();
    ASSERT_EQ(game_.Storage(2), (sim_game::Item{A, 7}));
    game_.SetStorage(2, {E + 10, 7});
    const std::vector<std::uint8_t> after = RefillBytes(game_);

    pantrix::Undo();

    EXPECT_THAT(testing_loader::Texts(),
                testing::ElementsAre(kLanded,
                                     "[Pantrix] Undo refused: the items changed since the refill"));
    EXPECT_EQ(RefillBytes(game_), after);
}

}  // namespace
