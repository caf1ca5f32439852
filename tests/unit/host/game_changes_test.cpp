// The game's own thread writes the same words as the refill. For every kind of word a refill
// writes, the game changes it either before the refill's store reaches it or after, before the
// refill is taken back: the game's change survives, and every item's total over carried items and
// storage ends as it started plus what the game itself did.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "game/memory_map.h"
#include "host/play/refill.h"
#include "host/restore/take_back.h"
#include "refill_fixture.h"
#include "watched_memory.h"

namespace {

using pantrix::Address;
using sim_game::Item;
using sim_game::SimGame;
using sim_game::WatchedMemory;
using testing::ElementsAre;
namespace map = pantrix::host_map;

constexpr std::uint32_t A = 101, B = 102, D = 104, E = 105, G = 107, H = 108;
constexpr std::int32_t kSetout = 3;

// Storage: a count lowered (A), one raised (G), one lowered (E), an entry emptied (D) and a new
// item (B) in the free entry 0. Carried: a count raised (A), an empty entry filled (D), an entry
// emptied (B), an entry that changes item (G to E). Every trailing block word differs.
void Arrange(SimGame& game) {
    pantrix::g_currentSetout = kSetout;
    game.SetSetoutName(kSetout, "Hunt");
    game.SetSetoutItem(kSetout, 0, {A, 5});
    game.SetSetoutItem(kSetout, 1, {D, 10});
    game.SetSetoutItem(kSetout, 3, {E, 5});
    std::vector<std::uint8_t> tail(map::kTailSize);
    for (std::size_t i = 0; i < tail.size(); ++i) {
        tail[i] = static_cast<std::uint8_t>(i * 5 + 1);
    }
    game.SetSetoutTail(kSetout, tail);
    const std::vector<std::uint8_t> liveTail(map::kTailSize, 0xA5);
    game.Image().Poke(game.LiveTail(), liveTail.data(), liveTail.size());

    game.SetCarried(0, {A, 2});
    game.SetCarried(2, {B, 4});
    game.SetCarried(3, {G, 6});
    game.SetStorage(1, {D, 4});
    game.SetStorage(2, {A, 10});
    game.SetStorage(3, {E, 20});
    game.SetStorage(4, {G, 1});
}

std::map<std::uint32_t, std::int64_t> Totals(const SimGame& game) {
    std::map<std::uint32_t, std::int64_t> totals;
    for (const Item& item : game.AllCarried()) {
        totals[item.id] += item.count;
    }
    for (const Item& item : game.AllStorage()) {
        totals[item.id] += item.count;
    }
    totals.erase(0);
    return totals;
}

enum class When { BeforeItsStore, AfterItsStore };

struct ChangeCase {
    const char* name;
    Address (*word)(const SimGame&);  // where the refill stores what the game changes
    When when;
    Item game;  // what the game writes there (count only, for a count word)
    // Each item's total at the end less at the start: the game's change and what a line names.
    std::map<std::uint32_t, std::int64_t> gameChange;
    Item kept;  // the entry at the end: the game's value, or that with the refill's change undone
    const char* line;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

const char* const kStorageChanged =
    "[Pantrix] Storage changed by the game during the refill, refill stopped, memory is back as "
    "it was";
const char* const kCarriedChanged =
    "[Pantrix] Carried items changed by the game during the refill, refill stopped, memory is "
    "back as it was";
const char* const kTailChanged =
    "[Pantrix] Trailing block changed by the game during the refill, refill stopped, memory is "
    "back as it was";
// The "after" cases end the refill with a write that fails: its last trailing block word.
const char* const kTailFailed =
    "[Pantrix] Trailing block could not be written, refill stopped, memory is back as it was";

class GameChanges : public GameTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(GameChanges, TheGamesChangeIsKeptAndNoItemIsMadeOrLost) {
    const ChangeCase& c = GetParam();
    Arrange(game_);
    std::map<std::uint32_t, std::int64_t> expected = Totals(game_);
    for (const auto& [id, change] : c.gameChange) {
        expected[id] += change;
    }
    const Address target = c.word(game_);
    const Address lastTailWord = game_.LiveTail() + map::kTailSize - 8;

    WatchedMemory watched(game_.Image());
    bool stored = false;
    bool changed = false;
    bool failed = false;
    watched.beforeWrite = [&](std::size_t, Address address) {
        const bool now = c.when == When::BeforeItsStore ? address == target : stored;
        if (now && !changed) {
            changed = true;
            game_.Image().Poke(target, &c.game, sizeof c.game);
        }
        stored = stored || address == target;
    };
    watched.failWrite = [&](std::size_t, Address address) {
        if (address == lastTailWord && !failed) {
            failed = true;
            return true;
        }
        return false;
    };
    pantrix::UseMemory(watched);

    pantrix::Refill();

    ASSERT_TRUE(changed);
    EXPECT_THAT(testing_loader::Texts(), ElementsAre(c.line));
    EXPECT_FALSE(pantrix::TakeBackPending());
    std::map<std::uint32_t, std::int64_t> totals = Totals(game_);
    for (const auto& [id, total] : expected) {
        EXPECT_EQ(totals[id], total) << "item " << id;
    }
    Item now;
    game_.Image().Peek(target, &now, sizeof now);
    EXPECT_EQ(now, c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWordTheRefillWrites, GameChanges,
    testing::Values(
        // A storage count: the game adds 3 of A to the entry the refill lowers from 10 to 7.
        ChangeCase{"StorageCountBefore",
                   [](const SimGame& g) { return g.StorageEntry(2); },
                   When::BeforeItsStore,
                   Item{A, 13},
                   {{A, 3}},
                   Item{A, 13},
                   kStorageChanged},
        ChangeCase{"StorageCountAfter",
                   [](const SimGame& g) { return g.StorageEntry(2); },
                   When::AfterItsStore,
                   Item{A, 10},
                   {{A, 3}},
                   Item{A, 13},
                   kTailFailed},
        // The entry the refill empties: one more D before; after, the game stores H in it.
        ChangeCase{"EmptiedEntryBefore",
                   [](const SimGame& g) { return g.StorageEntry(1); },
                   When::BeforeItsStore,
                   Item{D, 5},
                   {{D, 1}},
                   Item{D, 5},
                   kStorageChanged},
        ChangeCase{"EmptiedEntryAfter",
                   [](const SimGame& g) { return g.StorageEntry(1); },
                   When::AfterItsStore,
                   Item{H, 2},
                   {{H, 2}},
                   Item{H, 2},
                   kTailFailed},
        // The free entry that takes the new item B: the game takes it first, with another item
        // or with one B of its own.
        ChangeCase{"NewItemEntryBefore",
                   [](const SimGame& g) { return g.StorageEntry(0); },
                   When::BeforeItsStore,
                   Item{H, 2},
                   {{H, 2}},
                   Item{H, 2},
                   kStorageChanged},
        ChangeCase{"NewItemSameItemBefore",
                   [](const SimGame& g) { return g.StorageEntry(0); },
                   When::BeforeItsStore,
                   Item{B, 1},
                   {{B, 1}},
                   Item{B, 1},
                   kStorageChanged},
        // After the store: two more B go in, or the game replaces the 4 B with H. The carried
        // entry the B came from is put back without them, so the game's removal of four B stands.
        ChangeCase{"NewItemCountAfter",
                   [](const SimGame& g) { return g.StorageEntry(0); },
                   When::AfterItsStore,
                   Item{B, 6},
                   {{B, 2}},
                   Item{B, 2},
                   kTailFailed},
        ChangeCase{"NewItemReplacedAfter",
                   [](const SimGame& g) { return g.StorageEntry(0); },
                   When::AfterItsStore,
                   Item{H, 2},
                   {{H, 2}, {B, -4}},
                   Item{H, 2},
                   kTailFailed},
        // A carried count the refill raises from 2 to 5: the player uses one A.
        ChangeCase{"CarriedCountBefore",
                   [](const SimGame& g) { return g.CarriedEntry(0); },
                   When::BeforeItsStore,
                   Item{A, 1},
                   {{A, -1}},
                   Item{A, 1},
                   kCarriedChanged},
        ChangeCase{"CarriedCountAfter",
                   [](const SimGame& g) { return g.CarriedEntry(0); },
                   When::AfterItsStore,
                   Item{A, 4},
                   {{A, -1}},
                   Item{A, 1},
                   kTailFailed},
        // The player uses up all five A and the game empties the entry: storage gives up the
        // three the refill added.
        ChangeCase{"CarriedCountUsedUpAfter",
                   [](const SimGame& g) { return g.CarriedEntry(0); },
                   When::AfterItsStore,
                   Item{},
                   {{A, -5}},
                   Item{},
                   kTailFailed},
        // A carried entry that changes item, G to E: the player uses one of what it holds,
        // before the store, or after it. After, the entry keeps none of the refill's E (the one
        // used comes out of storage) and the six G go back to storage.
        ChangeCase{"CarriedItemBefore",
                   [](const SimGame& g) { return g.CarriedEntry(3); },
                   When::BeforeItsStore,
                   Item{G, 5},
                   {{G, -1}},
                   Item{G, 5},
                   kCarriedChanged},
        ChangeCase{"CarriedItemAfter",
                   [](const SimGame& g) { return g.CarriedEntry(3); },
                   When::AfterItsStore,
                   Item{E, 4},
                   {{E, -1}},
                   Item{},
                   kTailFailed},
        // A trailing block word.
        ChangeCase{"TailWordBefore",
                   [](const SimGame& g) { return g.LiveTail() + 40; },
                   When::BeforeItsStore,
                   Item{0x77777777, 0x77777777},
                   {},
                   Item{0x77777777, 0x77777777},
                   kTailChanged},
        ChangeCase{"TailWordAfter",
                   [](const SimGame& g) { return g.LiveTail() + 40; },
                   When::AfterItsStore,
                   Item{0x77777777, 0x77777777},
                   {},
                   Item{0x77777777, 0x77777777},
                   kTailFailed}));

// The refill stopped at its last trailing block word after the game used or removed items it had
// moved. What the game's change leaves over is settled first against the entries the take-back
// puts back (the carried entry the items came from), then storage, so that each item ends as it
// began plus the game's change wherever that can be; without storage a carried entry ends as it
// began or as the game left it, never emptied.
struct LeftoverCase {
    const char* name;
    bool noStock;
    std::vector<Placed> setout;
    std::vector<Placed> carried;
    std::vector<Placed> storage;
    Address (*entry)(const SimGame&);  // what the game changes once the refill has stored there
    Item game;
    std::vector<Item> carriedAfter;                // carried entries from 0 at the end
    std::vector<Item> storageAfter;                // storage entries from 0 at the end
    std::map<std::uint32_t, std::int64_t> change;  // each total at the end less at the start
    const char* line;
};

void PrintTo(const LeftoverCase& c, std::ostream* out) {
    *out << c.name;
}

class Leftovers : public GameTest, public testing::WithParamInterface<LeftoverCase> {};

TEST_P(Leftovers, SettleWhereTheItemsCameFrom) {
    const LeftoverCase& c = GetParam();
    pantrix::g_settings.NoStock = c.noStock;
    pantrix::g_currentSetout = kSetout;
    game_.SetSetoutName(kSetout, "Hunt");
    game_.SetSetoutTail(kSetout, std::vector<std::uint8_t>(map::kTailSize, 0x11));
    Place(game_, kSetout, c.setout, c.carried, c.storage);
    std::map<std::uint32_t, std::int64_t> expected = Totals(game_);
    for (const auto& [id, change] : c.change) {
        expected[id] += change;
    }
    const Address lastTailWord = game_.LiveTail() + map::kTailSize - 8;
    WatchedMemory watched(game_.Image());
    bool failed = false;
    watched.failWrite = [&](std::size_t, Address address) {
        if (address != lastTailWord || failed) {
            return false;
        }
        failed = true;
        game_.Image().Poke(c.entry(game_), &c.game, sizeof c.game);
        return true;
    };
    pantrix::UseMemory(watched);

    pantrix::Refill();

    EXPECT_THAT(testing_loader::Texts(), ElementsAre(c.line));
    for (std::uint32_t i = 0; i < c.carriedAfter.size(); ++i) {
        EXPECT_EQ(game_.Carried(i), c.carriedAfter[i]) << "carried entry " << i;
    }
    for (std::uint32_t j = 0; j < c.storageAfter.size(); ++j) {
        EXPECT_EQ(game_.Storage(j), c.storageAfter[j]) << "storage entry " << j;
    }
    std::map<std::uint32_t, std::int64_t> totals = Totals(game_);
    for (const auto& [id, total] : expected) {
        EXPECT_EQ(totals[id], total) << "item " << id;
    }
}

INSTANTIATE_TEST_SUITE_P(
    TheGameUsedWhatTheRefillMoved, Leftovers,
    testing::Values(
        // Carried entry 1's four B went into the free storage entry 0; the game empties it: the
        // carried entry is put back without them.
        LeftoverCase{"MovedToStorageThenRemoved",
                     false,
                     {{0, {A, 2}}},
                     {{0, {A, 2}}, {1, {B, 4}}},
                     {},
                     [](const SimGame& g) { return g.StorageEntry(0); },
                     Item{},
                     {Item{A, 2}, Item{}},
                     {Item{}},
                     {{B, -4}},
                     kTailFailed},
        // ... the game uses one of them there: the carried entry gets the other three back.
        LeftoverCase{"MovedToStorageOneUsed",
                     false,
                     {{0, {A, 2}}},
                     {{0, {A, 2}}, {1, {B, 4}}},
                     {},
                     [](const SimGame& g) { return g.StorageEntry(0); },
                     Item{B, 3},
                     {Item{A, 2}, Item{B, 3}},
                     {Item{}},
                     {{B, -1}},
                     kTailFailed},
        // ... storage also holds B: the four go into its entry 1, which the game empties. They
        // come back out of the carried entry they came from, not out of storage entry 2.
        LeftoverCase{"MovedToStorageHoldingItThenRemoved",
                     false,
                     {{0, {A, 2}}},
                     {{0, {A, 2}}, {1, {B, 4}}},
                     {{1, {B, 10}}, {2, {B, 5}}},
                     [](const SimGame& g) { return g.StorageEntry(1); },
                     Item{},
                     {Item{A, 2}, Item{}},
                     {Item{}, Item{}, Item{B, 5}},
                     {{B, -14}},
                     kTailFailed},
        // Without storage, (A,2) became (B,5) and the player used one B: the entry ends as it
        // began, so memory is back as it was (the B used was the refill's, and none is left to
        // name).
        LeftoverCase{"NoStockNewItemUsed",
                     true,
                     {{0, {B, 5}}},
                     {{0, {A, 2}}},
                     {},
                     [](const SimGame& g) { return g.CarriedEntry(0); },
                     Item{B, 4},
                     {Item{A, 2}},
                     {},
                     {{B, 0}},
                     "[Pantrix] Trailing block could not be written, refill stopped, memory is "
                     "back as it was"},
        // ... and where the player picked one B up, the entry still ends as it began: the B
        // picked up is gone from memory, and named.
        LeftoverCase{"NoStockNewItemPickedUp",
                     true,
                     {{0, {B, 5}}},
                     {{0, {A, 2}}},
                     {},
                     [](const SimGame& g) { return g.CarriedEntry(0); },
                     Item{B, 6},
                     {Item{A, 2}},
                     {},
                     {{B, 0}},
                     "[Pantrix] Trailing block could not be written, refill stopped, item 102 -1 "
                     "left changed"}));

}  // namespace
