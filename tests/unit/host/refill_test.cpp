/*
 * Runs whole refills against a simulated game and compares everything they may touch: the carried
 * entries, storage, the live tail, the log and the pause. One table covers how storage settles the
 * difference between what is carried and what the setout wants. A second covers refusals, where
 * memory must stay as it was whatever the reason. The remaining tests build states the tables
 * can't express, such as full storage, save data that moved or storage that is not mapped. Shared
 * helpers lay out entries by index, fill blocks with recognisable bytes and cut holes into the
 * save data.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "game/memory_map.h"
#include "host/play/refill.h"
#include "refill_fixture.h"

namespace {

using sim_game::Item;
using sim_game::SimGame;
using testing::ElementsAre;
using testing::ElementsAreArray;
namespace map = pantrix::host_map;

// Nonzero ids, since an entry with id 0 holds no item. The log prints them as numbers, so B shows
// up as 102 and C as 103.
constexpr std::uint32_t A = 101, B = 102, C = 103, D = 104, E = 105;

// Expands the short lists of the tables into a full block, so that entries a case does not mention
// are checked to be empty as well. Each index must be below `size`, as the access is unchecked.
std::vector<Item> Spread(const std::vector<Placed>& placed, std::size_t size) {
    std::vector<Item> items(size);
    for (const Placed& p : placed) {
        items[p.at] = p.item;
    }
    return items;
}

std::vector<std::uint8_t> Pattern(std::uint8_t seed, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Wraps at 256; seed 3 gives 3, 10, 17 and so on. The step of 7 is odd, so 256 bytes in a
        // row all differ and a copy shifted by a few bytes shows up.
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    return bytes;
}

// The refill class: a setout, the carried items and storage before, what storage and the log
// hold after. The carried items must equal the setout after a refill and stay as they were when
// the setout is empty.
struct RefillCase {
    const char* name;
    // Which setout is made current; the table uses 0, 3 and 79, the first and last of the 80 among
    // them.
    std::int32_t setout;
    // An empty name makes the setout count as empty, even when it has items.
    const char* setoutName;
    std::vector<Placed> setoutItems;
    std::vector<Placed> carried;
    std::vector<Placed> storage;
    // With NoStock on, storage is neither charged nor credited, so a surplus goes nowhere and no
    // NotEnough or NewItem line is logged.
    bool noStock;
    // Entries not listed must be empty. One whose count was used up belongs here as an absent
    // entry, not as an id with count 0.
    std::vector<Placed> storageAfter;
    // The whole log in order: settling lines first, then the line naming the setout.
    std::vector<std::string> lines;
};

void PrintTo(const RefillCase& c, std::ostream* out) {
    *out << c.name;
}

class RefillTable : public GameTest, public testing::WithParamInterface<RefillCase> {
  protected:
    // Bytes 8..15 of every carried and storage entry hold a mark that the refill must keep.
    void MarkUntouchedBytes() {
        // The mark lies behind an entry's id and count, in the second half of its 16 bytes. A
        // refill that wrote whole entries instead of those two fields would wipe it.
        const std::vector<std::uint8_t> mark(8, 0xEE);
        for (std::uint32_t i = 0; i < map::kCarriedCount; ++i) {
            game_.Image().Poke(game_.CarriedEntry(i) + 8, mark.data(), 8);
        }
        for (std::uint32_t j = 0; j < map::kStorageCount; ++j) {
            game_.Image().Poke(game_.StorageEntry(j) + 8, mark.data(), 8);
        }
    }
    // Looks at every entry, not just those a case places, because the refill rewrites the carried
    // entries it empties too.
    bool UntouchedBytesKept() {
        const std::vector<std::uint8_t> mark(8, 0xEE);
        for (std::uint32_t i = 0; i < map::kCarriedCount; ++i) {
            if (game_.Image().PeekBytes(game_.CarriedEntry(i) + 8, 8) != mark) {
                return false;
            }
        }
        for (std::uint32_t j = 0; j < map::kStorageCount; ++j) {
            if (game_.Image().PeekBytes(game_.StorageEntry(j) + 8, 8) != mark) {
                return false;
            }
        }
        return true;
    }
};

TEST_P(RefillTable, SettlesStorageThenWritesTheSetout) {
    const RefillCase& c = GetParam();
    pantrix::g_settings.NoStock = c.noStock;
    pantrix::g_currentSetout = c.setout;
    const auto n = static_cast<std::uint32_t>(c.setout);
    game_.SetSetoutName(n, c.setoutName);
    Place(game_, n, c.setoutItems, c.carried, c.storage);
    // Marked after Place, so whatever the setters write to these bytes can't replace the mark.
    MarkUntouchedBytes();
    // The setout's tail is seeded with its number and the live tail with 0xA5. No case uses setout
    // 165, so the two differ in every byte and a copy that stopped halfway could not pass.
    game_.SetSetoutTail(n, Pattern(static_cast<std::uint8_t>(n), map::kTailSize));
    const std::vector<std::uint8_t> liveTailBefore = Pattern(0xA5, map::kTailSize);
    game_.Image().Poke(game_.LiveTail(), liveTailBefore.data(), liveTailBefore.size());

    pantrix::Refill();

    // Only the name decides this, as in the refill. It selects both the carried items and the live
    // tail to expect.
    const bool refilled = std::string(c.setoutName).size() > 0;
    EXPECT_THAT(game_.AllCarried(),
                ElementsAreArray(Spread(refilled ? c.setoutItems : c.carried, 40)));
    EXPECT_THAT(game_.AllStorage(), ElementsAreArray(Spread(c.storageAfter, 400)));
    EXPECT_THAT(testing_loader::Texts(), ElementsAreArray(c.lines));
    EXPECT_EQ(game_.Image().PeekBytes(game_.LiveTail(), map::kTailSize),
              refilled ? Pattern(static_cast<std::uint8_t>(n), map::kTailSize) : liveTailBefore);
    EXPECT_TRUE(UntouchedBytesKept());
    // One pause for each refill, also when the setout is empty.
    EXPECT_THAT(virtual_os::Events(), ElementsAre("pause 100"));
}

// The closing line of a successful refill of setout 3; the later tests that name it "Hunt" expect
// it too.
const std::string kHunt = "[Pantrix] Pantrix form Set3 [Hunt]";

// For each id the balance is carried minus wanted: 2 carried and 5 wanted is -3, so a storage
// count of 10 becomes 7. A surplus is added up to 9999, so 9998 + 3 stays at 9999, and without an
// entry for its id it takes the first one with no item or no count. Only the first entry of an id
// is charged: 5 wanted from entries of 3 and 20 empties the first and leaves the 20. Sums need
// more than 32 bits: two counts of 0x7FFFFFFF plus 5 would wrap to 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefillTable,
    testing::Values(
        RefillCase{"ShortfallTakenFromStorage",
                   3,
                   "Hunt",
                   {{0, {A, 5}}},
                   {{0, {A, 2}}},
                   {{0, {A, 10}}},
                   false,
                   {{0, {A, 7}}},
                   {kHunt}},
        RefillCase{"StorageCappedAt9999",
                   3,
                   "Hunt",
                   {{0, {A, 5}}},
                   {{0, {A, 8}}},
                   {{4, {A, 9998}}},
                   false,
                   {{4, {A, 9999}}},
                   {kHunt}},
        RefillCase{"SurplusIntoFirstFreeEntry",
                   3,
                   "Hunt",
                   {},
                   {{1, {B, 4}}},
                   {{0, {A, 10}}, {1, {E, 0}}, {2, {C, 0}}},
                   false,
                   {{0, {A, 10}}, {1, {B, 4}}, {2, {C, 0}}},
                   {"[Pantrix] NewItem 102 c 4", kHunt}},
        RefillCase{"MissingItemLoggedAndGivenAnyway",
                   3,
                   "Hunt",
                   {{7, {C, 3}}},
                   {},
                   {},
                   false,
                   {},
                   {"[Pantrix] NotEnough 103 c -3", kHunt}},
        RefillCase{
            "ShortEntryEmptied", 3, "Hunt", {{0, {D, 10}}}, {}, {{2, {D, 4}}}, false, {}, {kHunt}},
        RefillCase{"OnlyTheFirstEntryOfAnIdSettles",
                   3,
                   "Hunt",
                   {{0, {D, 5}}},
                   {},
                   {{0, {D, 3}}, {1, {D, 20}}},
                   false,
                   {{1, {D, 20}}},
                   {kHunt}},
        RefillCase{"NoStockLeavesStorageAlone",
                   3,
                   "Hunt",
                   {{0, {A, 5}}, {1, {C, 3}}},
                   {{0, {A, 2}}, {2, {B, 4}}},
                   {{0, {A, 10}}},
                   true,
                   {{0, {A, 10}}},
                   {kHunt}},
        RefillCase{"EmptyNameChangesNothing",
                   3,
                   "",
                   {{0, {A, 5}}},
                   {{0, {A, 2}}},
                   {{0, {A, 10}}},
                   false,
                   {{0, {A, 10}}},
                   {"[Pantrix] setout is empty"}},
        // Storage left with none of A: the entry is emptied whole, not left as A with no count.
        RefillCase{"Setout0HasNoSpaceBeforeTheNumber",
                   0,
                   "name",
                   {{39, {A, 1}}},
                   {},
                   {{0, {A, 1}}},
                   false,
                   {},
                   {"[Pantrix] Pantrix form Set0 [name]"}},
        RefillCase{"EmptySetoutEntryEmptiesTheCarriedOne",
                   79,
                   "Last",
                   {},
                   {{5, {A, 3}}},
                   {{0, {A, 1}}},
                   false,
                   {{0, {A, 4}}},
                   {"[Pantrix] Pantrix form Set79 [Last]"}},
        RefillCase{"DuplicatesAddUp",
                   3,
                   "Hunt",
                   {{0, {A, 2}}, {1, {A, 3}}},
                   {{2, {A, 1}}, {3, {A, 0}}},
                   {{9, {A, 10}}},
                   false,
                   {{9, {A, 6}}},
                   {kHunt}},
        // An entry with id 0 holds no item, whatever its count says: nothing goes to storage.
        RefillCase{"IdZeroIsNoItem", 3, "Hunt", {}, {{0, {0, 5}}}, {}, false, {}, {kHunt}},
        RefillCase{"IdsPrintSigned",
                   3,
                   "Hunt",
                   {{0, {0xFFFFFFFF, 3}}},
                   {},
                   {},
                   false,
                   {},
                   {"[Pantrix] NotEnough -1 c -3", kHunt}},
        RefillCase{"LeftoversInOrderOfFirstAppearance",
                   3,
                   "Hunt",
                   {{0, {C, 3}}, {1, {E, 1}}},
                   {{0, {B, 4}}, {1, {D, 6}}},
                   {{0, {A, 1}}},
                   false,
                   {{0, {A, 1}}, {1, {B, 4}}, {2, {D, 6}}},
                   {"[Pantrix] NotEnough 103 c -3", "[Pantrix] NewItem 102 c 4",
                    "[Pantrix] NotEnough 105 c -1", "[Pantrix] NewItem 104 c 6", kHunt}},
        RefillCase{"EmptiedEntryTakesANewItem",
                   3,
                   "Hunt",
                   {{0, {D, 10}}},
                   {{0, {B, 4}}},
                   {{0, {D, 4}}, {1, {A, 1}}},
                   false,
                   {{0, {B, 4}}, {1, {A, 1}}},
                   {"[Pantrix] NewItem 102 c 4", kHunt}},
        // No count the refill writes passes 9999, a new storage entry's neither.
        RefillCase{"NewItemIsCapped",
                   3,
                   "Hunt",
                   {},
                   {{0, {B, 20000}}},
                   {},
                   false,
                   {{0, {B, 9999}}},
                   {"[Pantrix] NewItem 102 c 20000", kHunt}},
        // Counts from memory add up without overflow.
        RefillCase{"HugeBalanceDoesNotWrap",
                   3,
                   "Hunt",
                   {},
                   {{0, {A, 0x7FFFFFFF}}, {1, {A, 0x7FFFFFFF}}},
                   {{0, {A, 5}}},
                   false,
                   {{0, {A, 9999}}},
                   {kHunt}},
        RefillCase{"StorageSumDoesNotWrap",
                   3,
                   "Hunt",
                   {},
                   {{0, {A, 1}}},
                   {{0, {A, 0x7FFFFFFF}}},
                   false,
                   {{0, {A, 9999}}},
                   {kHunt}},
        RefillCase{"NameOf40BytesWithoutZero",
                   3,
                   "0123456789012345678901234567890123456789",
                   {{0, {A, 1}}},
                   {{0, {A, 1}}},
                   {},
                   false,
                   {},
                   {"[Pantrix] Pantrix form Set3 [0123456789012345678901234567890123456789]"}}));

// Forty wanted ids and forty different carried ones are the most that two lists of 40 entries can
// hold, so room for fewer balances would lose some here.
TEST_F(GameTest, EightyDistinctIdsAllSettle) {
    pantrix::g_currentSetout = 2;
    game_.SetSetoutName(2, "Many");
    for (std::uint32_t i = 0; i < 40; ++i) {
        game_.SetSetoutItem(2, i, {1000 + i, 1});
        game_.SetCarried(i, {2000 + i, 2});
    }
    pantrix::Refill();

    std::vector<std::string> lines;
    for (std::uint32_t i = 0; i < 40; ++i) {
        // Storage starts empty, so each surplus takes the next free entry and ends up at the index
        // it was carried at.
        EXPECT_EQ(game_.Storage(i), (Item{2000 + i, 2}));
        // Ids are settled in order of first appearance, where entry i of the setout comes before
        // entry i of the carried items. That is why the two kinds of line alternate.
        lines.push_back("[Pantrix] NotEnough " + std::to_string(1000 + i) + " c -1");
        lines.push_back("[Pantrix] NewItem " + std::to_string(2000 + i) + " c 2");
    }
    lines.push_back("[Pantrix] Pantrix form Set2 [Many]");
    EXPECT_THAT(testing_loader::Texts(), ElementsAreArray(lines));
}

TEST_F(GameTest, FullStorageDropsTheSurplusSilently) {
    pantrix::g_currentSetout = 3;
    game_.SetSetoutName(3, "Hunt");
    for (std::uint32_t j = 0; j < 400; ++j) {
        // Every entry has an id and a count, so none is free, and none of the ids is B.
        game_.SetStorage(j, {5000 + j, 1});
    }
    const auto before = game_.AllStorage();
    game_.SetCarried(0, {B, 4});
    pantrix::Refill();
    EXPECT_EQ(game_.AllStorage(), before);
    // The carried entry is cleared all the same: the 4 of B are lost, and no NewItem line reports
    // them.
    EXPECT_EQ(game_.Carried(0), Item{});
    EXPECT_THAT(testing_loader::Texts(), ElementsAre(kHunt));
}

TEST_F(GameTest, SaveDataMovedSinceDetectionIsFollowed) {
    // The host re-created its save data elsewhere: the refill resolves the slot's chain again.
    constexpr pantrix::Address moved = 0x1D2'4000'0000;
    // Three strides, as slot 1's record starts one stride into the save data.
    ASSERT_TRUE(game_.Image().Map(moved, 3 * map::kSlotStride));
    // Only this link changes. Addresses kept from before would still lead to the old copy, which
    // stays mapped, so using them would go unnoticed without the checks below.
    game_.Image().PokePointer(sim_game::kSaveHolder + map::kSaveDataPointer, moved);
    const pantrix::Address setout = moved + map::kSlotStride + map::kSetouts;
    // Six bytes: the five letters and the terminating zero.
    game_.Image().Poke(setout + map::kSetoutName, "Moved", 6);
    game_.Image().PokeU32(setout + map::kSetoutItems, A);
    game_.Image().PokeU32(setout + map::kSetoutItems + 4, 2);
    // Goes into the old copy. If the refill counted it, the log would gain a NewItem line for id
    // 102.
    game_.SetCarried(0, {B, 1});

    pantrix::Refill();

    const pantrix::Address carried = moved + map::kSlotStride + map::kCarriedItems;
    EXPECT_EQ(game_.Image().PeekU32(carried), A);
    EXPECT_EQ(game_.Image().PeekU32(carried + 4), 2u);
    EXPECT_EQ(game_.Carried(0), (Item{B, 1})) << "the old copy was written";
    // The refill also leaves the newly resolved address in the shared record.
    EXPECT_EQ(pantrix::g_hostAddresses.Setouts, moved + map::kSlotStride + map::kSetouts);
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] NotEnough 101 c -2", "[Pantrix] Pantrix form Set0 [Moved]"));
}

// Paths on which the refill must change nothing: one line, then the pause.
struct RefusalCase {
    const char* name;
    // Puts one obstacle in the way. It runs before the test writes its items, so it may unmap and
    // remap the save data without losing them.
    std::function<void(SimGame&)> arrange;
    std::string line;
    std::string hint = "";  // a second line, when the refusal has one
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class Refusal : public GameTest, public testing::WithParamInterface<RefusalCase> {};

// Replaces the loaded slot record (slot 1) by pieces that leave [hole, hole + size) out.
void PunchHole(SimGame& game, std::uint64_t hole, std::uint64_t size, bool readOnly = false) {
    // Unmaps the save data and maps it again around the hole. The record starts one stride in, so
    // the second piece is two strides less the hole and what lies before it, and ends where three
    // strides end. Callers write their names and items afterwards, into the new pieces.
    auto& image = game.Image();
    const pantrix::Address record = SimGame::SlotRecord(1);
    image.Unmap(sim_game::kSaveData);
    image.Map(sim_game::kSaveData, map::kSlotStride + hole);
    image.Map(record + hole + size, map::kSlotStride * 2 - hole - size);
    if (readOnly) {
        // The hole is filled with memory that can be read but not written, for cases where only
        // the write must be found impossible.
        image.Map(record + hole, size, false);
    }
}

TEST_P(Refusal, ChangesNothingLogsOneLineAndPauses) {
    pantrix::g_currentSetout = 3;
    // After the default setout is chosen, so that a case can pick another one, and before the data
    // is laid out.
    GetParam().arrange(game_);
    game_.SetSetoutName(3, "Hunt");
    // A refill that went ahead would have work in every part: 3 of A to move from storage to the
    // carried entry, and a tail to copy. A partial write would therefore show.
    game_.SetSetoutItem(3, 0, {A, 5});
    game_.SetSetoutTail(3, Pattern(3, map::kTailSize));
    game_.SetCarried(0, {A, 2});
    game_.SetStorage(0, {A, 10});
    // Read back from the image, not built from the values above, so the comparison also suits
    // cases where one of those writes fell into a hole.
    const auto carried = game_.AllCarried();
    const auto storage = game_.AllStorage();
    const auto tail = game_.Image().PeekBytes(game_.LiveTail(), map::kTailSize);

    pantrix::Refill();

    EXPECT_EQ(game_.AllCarried(), carried);
    EXPECT_EQ(game_.AllStorage(), storage);
    EXPECT_EQ(game_.Image().PeekBytes(game_.LiveTail(), map::kTailSize), tail);
    std::vector<std::string> lines{GetParam().line};
    if (!GetParam().hint.empty()) {
        lines.push_back(GetParam().hint);
    }
    // Compares the whole log, so a settling line written before the refusal would fail the case.
    EXPECT_EQ(testing_loader::Texts(), lines);
    EXPECT_THAT(virtual_os::Events(), ElementsAre("pause 100"));
}

// The line depends on what the refill needs the block for. The setout is only read; the carried
// entries, storage and the live tail are written, so they are reported as not writable even when
// they are not mapped at all.
const std::string kNotReadable = "[Pantrix] Save data not readable, refill skipped";
const std::string kNotWritable = "[Pantrix] Save data not writable, refill skipped";

// The holes in the carried entries and in storage sit at the far end, entry 39 of 40 and the
// second half of entry 399 of 400. The blocks must be checked over their whole length before the
// first write, or the entries in front would already have changed.
INSTANTIATE_TEST_SUITE_P(
    Paths, Refusal,
    testing::Values(
        RefusalCase{"SetoutMinus1", [](SimGame&) { pantrix::g_currentSetout = -1; },
                    "[Pantrix] Setout -1 does not exist, refill skipped"},
        RefusalCase{"Setout80", [](SimGame&) { pantrix::g_currentSetout = 80; },
                    "[Pantrix] Setout 80 does not exist, refill skipped"},
        RefusalCase{"EmptyName",
                    [](SimGame& g) {
                        // The test names setout 3 only, so setout 4 is still without a name.
                        pantrix::g_currentSetout = 4;
                        (void)g;
                    },
                    "[Pantrix] setout is empty"},
        RefusalCase{"TooFarFromSupplyPoint", [](SimGame& g) { g.SetStage(101); },
                    "[Pantrix] Too far away from supply point",
                    "[Pantrix] Stage 101 has no camp listed: at a camp, camp here marks it"},
        RefusalCase{"StageUnreadable",
                    [](SimGame& g) {
                        g.Image().PokePointer(sim_game::kPlayerObject + map::kStageRecordPointer,
                                              0);
                    },
                    "[Pantrix] Current stage not readable, refill skipped"},
        RefusalCase{"PositionUnreadable",
                    [](SimGame& g) {
                        // A checked stage and a listed point are both needed, or the rule would
                        // give its answer without the position.
                        g.SetStage(150);
                        pantrix::g_supplyPointList = {{"stg150Camp", {{0, 0, 0}}}};
                        g.Image().Unmap(sim_game::kPlayerObject);
                        // Brings back only the eight bytes of the stage record link, so the stage
                        // can still be read while the position can't. Unmapping dropped the link
                        // itself, so it is written again next.
                        g.Image().Map(sim_game::kPlayerObject + map::kStageRecordPointer, 8);
                        g.Image().PokePointer(sim_game::kPlayerObject + map::kStageRecordPointer,
                                              sim_game::kStageRecord);
                    },
                    "[Pantrix] Player position not readable, refill skipped"},
        RefusalCase{"SaveDataLinkNull",
                    [](SimGame& g) {
                        g.Image().PokePointer(sim_game::kSaveHolder + map::kSaveDataPointer, 0);
                    },
                    kNotReadable},
        RefusalCase{"SetoutUnmapped",
                    [](SimGame& g) { PunchHole(g, map::kSetouts + 3 * 1896 + 1000, 16); },
                    kNotReadable},
        RefusalCase{"CarriedUnmapped",
                    [](SimGame& g) { PunchHole(g, map::kCarriedItems + 39 * 16, 16); },
                    kNotWritable},
        RefusalCase{"CarriedReadOnly",
                    [](SimGame& g) { PunchHole(g, map::kCarriedHead, 0x800, true); }, kNotWritable},
        RefusalCase{"StorageUnmapped",
                    [](SimGame& g) { PunchHole(g, map::kStorage + 399 * 16 + 8, 8); },
                    kNotWritable},
        RefusalCase{"LiveTailReadOnly",
                    [](SimGame& g) { PunchHole(g, map::kLiveTail + 880, 16, true); },
                    kNotWritable}));

// The counterpart of the StorageUnmapped case: all of storage is gone, yet the refill completes,
// since with NoStock it must not ask for memory it won't use.
TEST_F(GameTest, NoStockNeedsNoStorage) {
    PunchHole(game_, map::kStorage, map::kStorageBytes);
    pantrix::g_settings.NoStock = true;
    pantrix::g_currentSetout = 3;
    game_.SetSetoutName(3, "Hunt");
    game_.SetSetoutItem(3, 0, {A, 5});
    pantrix::Refill();
    EXPECT_EQ(game_.Carried(0), (Item{A, 5}));
    EXPECT_THAT(testing_loader::Texts(), ElementsAre(kHunt));
}

}  // namespace

namespace {

// A storage count the refill brings down to 0 frees its entry, and a new item takes that entry
// in the same refill: the new item's store expects the entry as the storage pass left it.
TEST_F(GameTest, ANewItemTakesTheEntryTheStoragePassBroughtToZero) {
    pantrix::g_currentSetout = 2;
    game_.SetSetoutName(2, "Ammo");
    game_.SetSetoutItem(2, 0, {11, 3});
    game_.SetCarried(1, {12, 4});
    game_.SetStorage(0, {11, 3});
    // Keeps entry 1 occupied, so entry 0 is the first free one only once its 3 of item 11 have
    // been used up.
    game_.SetStorage(1, {13, 1});

    pantrix::Refill();

    // Only the closing line matters here; the NewItem line for item 12 comes before it.
    EXPECT_EQ(testing_loader::Texts().back(), "[Pantrix] Pantrix form Set2 [Ammo]");
    EXPECT_EQ(game_.Storage(0), (sim_game::Item{12, 4}));
    EXPECT_EQ(game_.Carried(0), (sim_game::Item{11, 3}));
    // Item 12 was carried in entry 1, where the setout has nothing, so that entry ends up empty.
    EXPECT_EQ(game_.Carried(1), sim_game::Item{});
}

}  // namespace
