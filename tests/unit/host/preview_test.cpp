// The list of setouts and the refill preview on a simulated game: their reports, that they leave
// every byte of the game as it was, and that a refill after a preview does what it said.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "config/last_setout.h"
#include "config/settings.h"
#include "config/supply_points.h"
#include "game/memory_map.h"
#include "host/look/preview.h"
#include "host/play/refill.h"
#include "host/play/slot_follow.h"
#include "refill_fixture.h"
#include "watched_memory.h"

namespace {

using sim_game::Item;
using sim_game::SimGame;
using testing::ElementsAre;
using testing::ElementsAreArray;
namespace map = pantrix::host_map;

// Item ids for the tables. RandomLayout also counts up from A, so its ids run from 101 to 106.
constexpr std::uint32_t A = 101, B = 102, C = 103, D = 104;

// Names each test after its case, so the name field must be unique in its table and hold only
// letters, digits and underscores.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& test) {
    return test.param.name;
}

// Every byte the simulated game has mapped, so that a look that wrote anything is seen.
std::vector<std::vector<std::uint8_t>> AllBytes(const SimGame& game) {
    // Image() is not callable on a const game, so the const is cast away. Only PeekBytes is called
    // on the result.
    pantrix::MemoryImage& image = const_cast<SimGame&>(game).Image();
    return {image.PeekBytes(sim_game::kModuleSlice, sim_game::kModuleSliceSize),
            image.PeekBytes(sim_game::kSaveData, map::kSlotCount * map::kSlotStride),
            image.PeekBytes(sim_game::kPlayerObject + map::kStageRecordPointer, 8),
            image.PeekBytes(sim_game::kStageRecord + map::kStageId, 4)};
}

// Base of the tests that only look. The current setout is 7 while the previews ask for others,
// mostly 2, so a look that switched the current setout would show.
class Looks : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        pantrix::ResetSaveInPlay();
        pantrix::g_currentSetout = 7;
    }
    // Runs the look and checks that nothing of the game, the current setout or the files moved.
    std::vector<std::string> LookedAt(const std::function<void()>& look) {
        // The snapshot is taken here and not in SetUp, so whatever a test arranges beforehand,
        // unmapped save data included, is part of the state that must stay the same.
        const auto before = AllBytes(game_);
        testing_loader::ClearLines();
        look();
        // Compared inside EXPECT_TRUE so that a failure prints the message and not every byte of
        // both snapshots.
        EXPECT_TRUE(AllBytes(game_) == before) << "a look changed host memory";
        // Fixed at 7, not read before the look: a test that changes the current setout has to put
        // 7 back before it calls this.
        EXPECT_EQ(pantrix::g_currentSetout, 7);
        // The event list is not cleared here. A test that ran a refill first must clear it, or the
        // refill's events count against the look.
        EXPECT_THAT(virtual_os::Events(), ElementsAre()) << "a look paused or touched a file";
        return testing_loader::Texts();
    }
};

// --- List ----------------------------------------------------------------------------------------

TEST_F(Looks, ListReportsNamedSetoutsInOrderAndMarksTheCurrentOne) {
    game_.SetSetoutName(0, "Hunting kit");
    // An entry without an id, or with no items, is no item, as the refill gives it.
    Place(game_, 0, {{0, {A, 5}}, {3, {B, 7}}, {5, {C, 0}}, {6, {0, 4}}}, {}, {});
    Place(game_, 3, {{0, {A, 9}}}, {}, {});  // items but no name: an unused setout
    // Bytes the console shows escaped travel as they are.
    game_.SetSetoutName(7, "\x1b[31mred\xE2\x80\xAE");
    // 79 is the highest setout number, so this catches a loop that ends one too early.
    game_.SetSetoutName(79, "Last");
    Place(game_, 79, {{39, {D, 1}}}, {}, {});

    // Set0 counts 5 + 7 = 12 items in two entries; the entry of C with no items and the one
    // without an id add nothing. Set79 checks the singular words, and the closing count of 3
    // leaves out the unnamed Set3.
    EXPECT_THAT(
        LookedAt(pantrix::ListSetouts),
        ElementsAre("[Pantrix] Set0 [Hunting kit] 2 entries, 12 items",
                    "[Pantrix] Set7 [\x1b[31mred\xE2\x80\xAE] 0 entries, 0 items (current)",
                    "[Pantrix] Set79 [Last] 1 entry, 1 item", "[Pantrix] 3 setouts, current Set7"));
}

// The current setout is reported even though it has no name and so no line of its own.
TEST_F(Looks, ListOfASaveWithoutNamedSetoutsHasOnlyTheClosingReport) {
    EXPECT_THAT(LookedAt(pantrix::ListSetouts), ElementsAre("[Pantrix] 0 setouts, current Set7"));
}

TEST_F(Looks, LooksFollowMovedSaveDataWithoutPointingTheCachedAddressesThere) {
    // The host re-created its save data elsewhere: the looks read it there, and leave the cached
    // addresses to the refill, which writes there.
    constexpr pantrix::Address moved = 0x1D2'4000'0000;
    ASSERT_TRUE(game_.Image().Map(moved, 3 * map::kSlotStride));
    // From here the holder points at the new block, while the old save data stays mapped. A look
    // that still used the cached addresses would read the old block without an error and miss the
    // setout named below.
    game_.Image().PokePointer(sim_game::kSaveHolder + map::kSaveDataPointer, moved);
    const pantrix::Address setout =
        moved + map::kSlotStride + map::kSetouts + 2 * map::kSetoutStride;
    // Six bytes: the five letters and the terminating zero.
    game_.Image().Poke(setout + map::kSetoutName, "Moved", 6);
    // A copy from before the looks, to compare the global against afterwards.
    const pantrix::HostAddresses cached = pantrix::g_hostAddresses;

    EXPECT_THAT(LookedAt(pantrix::ListSetouts),
                ElementsAre("[Pantrix] Set2 [Moved] 0 entries, 0 items",
                            "[Pantrix] 1 setout, current Set7"));
    // The returned lines don't matter here. The call is made for LookedAt's checks and for what it
    // might do to the cached addresses.
    LookedAt([] { pantrix::PreviewRefill(2, true); });
    for (const auto field :
         {&pantrix::HostAddresses::CarriedItems, &pantrix::HostAddresses::Storage,
          &pantrix::HostAddresses::Setouts, &pantrix::HostAddresses::LiveTail}) {
        EXPECT_EQ(pantrix::g_hostAddresses.*field, cached.*field);
    }
}

// Fills every setout with a long name and the largest 32-bit signed count in each entry. Two such
// counts already add up to 4294967294, beyond that type, so the sum needs a wider one to print
// correctly.
TEST_F(Looks, ListOfAFullSaveStaysBounded) {
    for (std::uint32_t n = 0; n < map::kSetoutCount; ++n) {
        game_.SetSetoutName(n, std::string(40, 'N'));
        for (std::uint32_t i = 0; i < map::kCarriedCount; ++i) {
            game_.SetSetoutItem(n, i, Item{4000000000u + i, 2147483647});
        }
    }
    const std::vector<std::string> lines = LookedAt(pantrix::ListSetouts);
    // One line for each of the 80 setouts and the closing one.
    ASSERT_EQ(lines.size(), 81u);
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 120u) << line;
    }
    EXPECT_EQ(lines.back(), "[Pantrix] 80 setouts, current Set7");
}

// --- Preview -------------------------------------------------------------------------------------

struct PreviewCase {
    // Also becomes the test's name, through CaseName.
    const char* name;
    std::vector<Placed> setoutItems;  // of setout 2, "Traps"
    std::vector<Placed> carried;
    std::vector<Placed> storage;
    // Copied into the NoStock setting before the preview. When true, the expected lines carry no
    // storage part.
    bool noStock;
    std::function<void(SimGame&)> scene;  // the stage, position and supply points, if any
    // The complete report in order. A missing or an additional line fails the case.
    std::vector<std::string> lines;
};

void PrintTo(const PreviewCase& c, std::ostream* out) {
    *out << c.name;
}

// The wording that tells an allowed refill from a refused one. The random test further down
// compares the preview's verdict with it to choose which checks apply.
const char* const kAllowed = "a refill is allowed here";

// Builds the first report line of a preview of setout 2; the changes are passed as one string,
// separated by commas.
std::string Items(const std::string& items) {
    return "[Pantrix] Preview Set2 [Traps]: " + items;
}
// Builds the closing line: what storage can give, then after "; " whether a refill could go ahead.
// The random test splits a real line at that same separator.
std::string Done(const std::string& storage, const std::string& rule = kAllowed) {
    return "[Pantrix] Preview Set2 done: " + storage + "; " + rule;
}

// Puts one item in each storage entry. The ids start at 1000, well away from A to D, so an item
// given back finds neither an empty entry nor one of its own.
std::vector<Placed> StorageFull() {
    std::vector<Placed> full;
    for (std::uint32_t j = 0; j < map::kStorageCount; ++j) {
        full.push_back({j, {1000 + j, 1}});
    }
    return full;
}

class PreviewTable : public Looks, public testing::WithParamInterface<PreviewCase> {
  protected:
    // The base SetUp goes first because it resets the state that the case then fills in. The scene
    // goes last, since it may take away things the layout needs, such as writable save data.
    void SetUp() override {
        Looks::SetUp();
        const PreviewCase& c = GetParam();
        pantrix::g_settings.NoStock = c.noStock;
        game_.SetSetoutName(2, "Traps");
        Place(game_, 2, c.setoutItems, c.carried, c.storage);
        // Most cases pass nullptr, and calling an empty std::function throws.
        if (c.scene) {
            c.scene(game_);
        }
    }
};

TEST_P(PreviewTable, ReportsWhatARefillWouldDoAndChangesNothing) {
    EXPECT_THAT(LookedAt([] { pantrix::PreviewInPlay(2); }), ElementsAreArray(GetParam().lines));
}

// The camp is 900 units away along the third axis, beyond the range of 500 that the hint line
// names.
const auto kFarFromCamp = [](SimGame& game) {
    pantrix::g_supplyPointList = nlohmann::json::parse(R"({"stg150Camp": [[0, 0, 900]]})");
    game.SetStage(150);
    game.SetPosition(0, 0, 0);
};
// The same stage with the camp at 100 units, inside the range, so the supply point rule applies
// and is met.
const auto kAtCamp = [](SimGame& game) {
    pantrix::g_supplyPointList = nlohmann::json::parse(R"({"stg150Camp": [[0, 0, 100]]})");
    game.SetStage(150);
    game.SetPosition(0, 0, 0);
};

// In Shortfall, item 101 is stored as 3 and 20, together 23. Five are wanted and only the entry of
// 3 is drawn on, so the total drops to 20 and 2 are short. In NothingChanges the item sits in
// another carried entry than in the setout and still counts as unchanged, since amounts are
// compared by item and not by entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewTable,
    testing::Values(
        PreviewCase{"EnoughStock",
                    {{0, {A, 5}}},
                    {{0, {A, 2}}},
                    {{0, {A, 40}}},
                    false,
                    nullptr,
                    {Items("item 101 2 -> 5 (storage 40 -> 37)"), Done("storage has enough")}},
        PreviewCase{"Shortfall",
                    {{0, {D, 10}}, {1, {C, 3}}, {2, {A, 5}}},
                    {},
                    {{2, {D, 4}}, {3, {A, 3}}, {4, {A, 20}}},
                    false,
                    nullptr,
                    // Only the first entry of an item settles: the second A entry is left alone.
                    {Items("item 104 0 -> 10 (storage 4 -> 0: 6 short), item 103 0 -> 3 "
                           "(storage 0 -> 0: 3 short), item 101 0 -> 5 (storage 23 -> 20: 2 "
                           "short)"),
                     Done("storage short for 3 items")}},
        PreviewCase{"CarriedBeyondTheSetout",
                    {{0, {A, 5}}},
                    {{0, {A, 5}}, {1, {B, 4}}},
                    {{0, {A, 10}}, {1, {C, 0}}},
                    false,
                    nullptr,
                    {Items("item 102 4 -> 0 (storage 0 -> 4)"), Done("storage has enough")}},
        PreviewCase{"StorageFullAndCapped",
                    {{0, {A, 5}}},
                    {{0, {A, 8}}, {1, {B, 4}}},
                    [] {
                        // Three of item 101 come back (8 -> 5) to an entry holding 9998. One fits
                        // below the cap of 9999 and two are dropped. Item 102 has no entry and
                        // none is free, so all four are dropped. The closing line counts the two
                        // items, not the six pieces.
                        std::vector<Placed> full = StorageFull();
                        full[9].item = {A, 9998};
                        return full;
                    }(),
                    false,
                    nullptr,
                    {Items("item 101 8 -> 5 (storage 9998 -> 9999: 2 dropped), item 102 4 -> 0 "
                           "(storage 0 -> 0: 4 dropped)"),
                     Done("storage has enough, 2 items dropped")}},
        PreviewCase{"NoStockListsOnlyCarriedChanges",
                    {{0, {A, 5}}, {1, {C, 3}}},
                    {{0, {A, 2}}, {2, {B, 4}}},
                    {{0, {A, 10}}},
                    true,
                    nullptr,
                    {Items("item 101 2 -> 5, item 103 0 -> 3, item 102 4 -> 0"),
                     Done("NoStock is on, storage is not touched")}},
        PreviewCase{"NothingChanges",
                    {{0, {A, 5}}},
                    {{3, {A, 5}}},
                    {{0, {A, 10}}},
                    false,
                    nullptr,
                    {Items("no item changes"), Done("storage has enough")}},
        PreviewCase{"FarFromASupplyPoint",
                    {{0, {A, 5}}},
                    {{0, {A, 2}}},
                    {{0, {A, 40}}},
                    false,
                    kFarFromCamp,
                    {Items("item 101 2 -> 5 (storage 40 -> 37)"),
                     Done("storage has enough",
                          "a refill would be refused here: too far away from supply point"),
                     "[Pantrix] Nearest camp of stage 150 is 900 units away (Range 500)"}},
        PreviewCase{
            "AtACampSupplyPoint",
            {{0, {A, 5}}},
            {{0, {A, 2}}},
            {},
            false,
            kAtCamp,
            {Items("item 101 2 -> 5 (storage 0 -> 0: 3 short)"), Done("storage short for 1 item")}},
        PreviewCase{"EntriesWithoutAnIdOrItems",
                    {{0, {0, 5}}, {1, {A, 0}}, {2, {B, 3}}},
                    {{0, {0, 5}}, {1, {C, 0}}},
                    {{0, {0, 7}}, {1, {B, 10}}},
                    false,
                    nullptr,
                    {Items("item 102 0 -> 3 (storage 10 -> 7)"), Done("storage has enough")}},
        PreviewCase{"TitleScreen",
                    {{0, {A, 5}}},
                    {},
                    {{0, {A, 40}}},
                    false,
                    // Without the player object the save in play is forgotten.
                    [](SimGame& game) { game.SetPlayerObject(0); },
                    {Items("item 101 0 -> 5 (storage 40 -> 35)"),
                     Done("storage has enough",
                          "a refill would be skipped here: save in play not known yet")}},
        PreviewCase{"LoadingAStage",
                    {{0, {A, 5}}},
                    {},
                    {{0, {A, 40}}},
                    false,
                    [](SimGame& game) { game.SetStage(50); },
                    {Items("item 101 0 -> 5 (storage 40 -> 35)"),
                     Done("storage has enough",
                          "a refill would be skipped here: player not in a playable stage")}},
        PreviewCase{"SaveDataReadOnly",
                    {{0, {A, 5}}},
                    {},
                    {{0, {A, 40}}},
                    false,
                    [](SimGame& game) { game.Image().SetWritable(sim_game::kSaveData, false); },
                    {Items("item 101 0 -> 5 (storage 40 -> 35)"),
                     Done("storage has enough",
                          "a refill would be skipped here: save data not writable")}}),
    CaseName<PreviewCase>);

TEST_F(Looks, ALongPreviewComesInReportsOfAtMostEightItems) {
    game_.SetSetoutName(2, "Traps");
    for (std::uint32_t i = 0; i < 20; ++i) {
        game_.SetSetoutItem(2, i, Item{200 + i, 1});
    }
    // Without storage parts the lines are short enough to be written out in full here.
    pantrix::g_settings.NoStock = true;
    const std::vector<std::string> lines = LookedAt([] { pantrix::PreviewRefill(2, true); });
    // Twenty changes make reports of 8, 8 and 4, followed by the closing line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(
        lines[0],
        "[Pantrix] Preview Set2 [Traps]: item 200 0 -> 1, item 201 0 -> 1, item 202 0 -> 1, "
        "item 203 0 -> 1, item 204 0 -> 1, item 205 0 -> 1, item 206 0 -> 1, item 207 0 -> 1");
    // Compares only the first 54 characters, enough to show that the second report starts with the
    // ninth item under the "continued" heading.
    EXPECT_EQ(lines[1].substr(0, 54), "[Pantrix] Preview Set2 continued: item 208 0 -> 1, ite");
    EXPECT_EQ(
        lines[2],
        "[Pantrix] Preview Set2 continued: item 216 0 -> 1, item 217 0 -> 1, item 218 0 -> 1, "
        "item 219 0 -> 1");
    EXPECT_EQ(lines[3],
              "[Pantrix] Preview Set2 done: NoStock is on, storage is not touched; "
              "a refill is allowed here");
}

TEST_F(Looks, PreviewOfTheWidestChangeStaysBounded) {
    // 80 different items, every number as long as it gets (the refill carries at most 9999 of the
    // setout's, and none of a count below 1).
    game_.SetSetoutName(2, std::string(40, 'N'));
    // The two id ranges don't overlap, so no item is both wanted and carried. Each setout item is
    // a gain and each carried one a loss, and every entry on both sides becomes a change of its
    // own.
    for (std::uint32_t i = 0; i < map::kCarriedCount; ++i) {
        game_.SetSetoutItem(2, i, Item{4000000000u + i, 2147483647});
        game_.SetCarried(i, Item{4100000000u + i, 2147483647});
    }
    const std::vector<std::string> lines = LookedAt([] { pantrix::PreviewRefill(2, true); });
    // With eight items to a report, 80 changes take 10 reports, and the closing line makes 11.
    EXPECT_EQ(lines.size(), 80 / pantrix::kPreviewItemsPerReport + 1);
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 1000u) << line;
    }
}

// A preview that ends in a single answer instead of a list of changes.
struct AnswerCase {
    const char* name;
    std::int32_t setout;
    // Must not be empty, as the test calls it without checking; cases with nothing to arrange pass
    // a lambda that does nothing.
    std::function<void(SimGame&)> scene;
    std::vector<std::string> lines;
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class PreviewAnswers : public Looks, public testing::WithParamInterface<AnswerCase> {};

TEST_P(PreviewAnswers, SayWhyThereIsNothingToPreview) {
    const AnswerCase& c = GetParam();
    game_.SetSetoutName(2, "Traps");
    Place(game_, 4, {{0, {A, 5}}}, {}, {});  // items, but no name
    // Runs after the names and items are set, because one case unmaps the save data they are
    // written to.
    c.scene(game_);
    EXPECT_THAT(LookedAt([&c] { pantrix::PreviewInPlay(c.setout); }), ElementsAreArray(c.lines));
}

// EmptySetoutFarFromCamp has two reasons against a refill and expects only the empty setout to be
// reported, so that answer comes before the distance rule. Setout 4 holds an item and still counts
// as empty because it has no name. NoSuchSetout asks for 80, the first number past the last
// setout, 79.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewAnswers,
    testing::Values(AnswerCase{"EmptySetout", 4, [](SimGame&) {}, {"[Pantrix] setout is empty"}},
                    AnswerCase{
                        "EmptySetoutFarFromCamp", 4, kFarFromCamp, {"[Pantrix] setout is empty"}},
                    AnswerCase{"SaveDataNotReadable",
                               2,
                               [](SimGame& game) { game.Image().Unmap(sim_game::kSaveData); },
                               {"[Pantrix] Save data not readable, preview skipped"}},
                    AnswerCase{"NoSuchSetout",
                               80,
                               [](SimGame&) {},
                               {"[Pantrix] Setout 80 does not exist, preview skipped"}}),
    CaseName<AnswerCase>);

TEST_F(Looks, ListOfAnUnreadableSaveIsOneLine) {
    game_.SetSetoutName(2, "Traps");
    // Unmapped before LookedAt takes its first snapshot, so both snapshots see the same missing
    // region.
    game_.Image().Unmap(sim_game::kSaveData);
    EXPECT_THAT(LookedAt(pantrix::ListSetouts),
                ElementsAre("[Pantrix] Save data not readable, list skipped"));
}

// --- Preview, then refill ------------------------------------------------------------------------

// Item totals by id: carried, and storage over all its entries. Entries without an id are no item.
struct Totals {
    // Sums are 64-bit, since one id can recur in many entries whose counts are 32-bit.
    std::map<std::uint32_t, std::int64_t> carried;
    std::map<std::uint32_t, std::int64_t> storage;
    // Compares the maps key by key, so an id with a total of 0 differs from an id that is absent.
    // TotalsOf and Promised both keep zero entries out for that reason.
    friend bool operator==(const Totals&, const Totals&) = default;
};

// Prints both maps as id:count pairs, so a failed comparison shows which item differs.
void PrintTo(const Totals& totals, std::ostream* out) {
    for (const auto* part : {&totals.carried, &totals.storage}) {
        *out << (part == &totals.carried ? "carried" : "; storage");
        for (const auto& [id, count] : *part) {
            *out << " " << id << ":" << count;
        }
    }
}

Totals TotalsOf(const SimGame& game) {
    Totals totals;
    const auto add = [](std::map<std::uint32_t, std::int64_t>& to, const Item& item) {
        // Skipping a count of 0 matters as much as skipping id 0: indexing the map would create an
        // entry of 0 for it.
        if (item.id != 0 && item.count != 0) {
            to[item.id] += item.count;
        }
    };
    for (const Item& item : game.AllCarried()) {
        add(totals.carried, item);
    }
    for (const Item& item : game.AllStorage()) {
        add(totals.storage, item);
    }
    return totals;
}

// The totals the preview's item lines promise, each "now" checked against `before`.
Totals Promised(const std::vector<std::string>& preview, const Totals& before) {
    // Starting from the totals before the refill makes a promise about unmentioned items too: they
    // must come out unchanged.
    Totals promised = before;
    // An absent id counts as 0, which is how the preview prints an item that is not carried or
    // stored.
    const auto now = [](const std::map<std::uint32_t, std::int64_t>& totals, std::uint32_t id) {
        return totals.contains(id) ? totals.at(id) : 0;
    };
    // "item 101 2 -> 5 (storage 40 -> 37)" yields 101, 2, 5, 40 and 37. The storage part is
    // optional because NoStock leaves it out, and the pattern stops before the closing bracket, so
    // ": 6 short" or ": 2 dropped" may follow. "no item changes" doesn't match, as digits must
    // follow the word.
    const std::regex item(R"(item (\d+) (-?\d+) -> (-?\d+)(?: \(storage (-?\d+) -> (-?\d+))?)");
    for (const std::string& line : preview) {
        // One line can hold up to eight changes, so every match in it is visited and not just the
        // first.
        for (auto it = std::sregex_iterator(line.begin(), line.end(), item);
             it != std::sregex_iterator(); ++it) {
            const auto id = static_cast<std::uint32_t>(std::stoul((*it)[1]));
            EXPECT_NE(id, 0u) << line;
            EXPECT_EQ(now(before.carried, id), std::stoll((*it)[2])) << line;
            promised.carried[id] = std::stoll((*it)[3]);
            // Groups 4 and 5 are matched together or not at all. Without them the storage total
            // stays as it was before.
            if ((*it)[4].matched) {
                EXPECT_EQ(now(before.storage, id), std::stoll((*it)[4])) << line;
                promised.storage[id] = std::stoll((*it)[5]);
            }
        }
    }
    for (auto* part : {&promised.carried, &promised.storage}) {
        // A change such as "item 102 4 -> 0" has just stored a 0, which TotalsOf would leave out.
        // Without this step the two would differ over an item that is gone on both sides.
        std::erase_if(*part, [](const auto& entry) { return entry.second == 0; });
    }
    return promised;
}

// A refusal as the preview words it ("a refill would be skipped here: player not in a playable
// stage") begins the refill's own line ("[Pantrix] Player not in a playable stage, ...").
std::string RefillLineOf(const std::string& verdict) {
    // Takes what follows the first ": ", which the verdict must contain. "a refill would be
    // refused here: too far away from supply point" becomes "[Pantrix] Too far away from supply
    // point".
    std::string reason = verdict.substr(verdict.find(": ") + 2);
    // toupper is undefined for negative values, which a plain char can have, hence the cast to
    // unsigned char first.
    reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
    return "[Pantrix] " + reason;
}

// One random layout of setout 2, the carried items and storage: a few ids that recur across
// entries, entries without an id or without items, counts at and past 9999, storage sometimes full;
// NoStock sometimes; and a place where the refill may be refused.
class RandomLayout {
  public:
    // The same seed gives the same layout again with the same standard library, so a failing seed
    // can be replayed alone. Adding, removing or reordering draws changes the layout of every
    // seed.
    explicit RandomLayout(std::uint32_t seed) : random_(seed) {}

    // The caller reuses one game for all its seeds, so this must set everything an earlier layout
    // may have changed, empty entries included.
    void LayOut(SimGame& game) {
        pantrix::g_settings.NoStock = Chance(25);
        game.SetSetoutName(2, "Traps");
        for (std::uint32_t i = 0; i < map::kCarriedCount; ++i) {
            game.SetSetoutItem(2, i, Chance(50) ? Entry(true) : Item{});
            game.SetCarried(i, Chance(50) ? Entry(false) : Item{});
        }
        const bool full = Chance(20);
        for (std::uint32_t j = 0; j < map::kStorageCount; ++j) {
            Item item{};
            if (full) {
                // Ids from 2000 up are distinct and outside 101 to 106, so most entries of a full
                // storage can't take back a carried item. About one in ten holds a recurring id
                // instead.
                item = Chance(10) ? Entry(false) : Item{2000 + j, Count(false)};
                // A count of 0 is raised to 1, so that no entry of a full storage is without
                // items.
                item.count = item.count == 0 ? 1 : item.count;
            } else if (j < 60 && Chance(30)) {
                // Reached only for the first 60 entries, with a chance of 30 in 100, so about 18
                // are filled and the rest stay empty.
                item = Entry(false);
            }
            game.SetStorage(j, item);
        }
        pantrix::g_supplyPointList = nullptr;
        // The layout before may have ended at the title screen, far from camp or with read-only
        // save data. Stage, position, player object and write access all return to normal before
        // one of those is chosen again.
        game.SetPlayerObject(sim_game::kPlayerObject);
        game.SetStage(100);
        game.SetPosition(0, 0, 0);
        game.Image().SetWritable(sim_game::kSaveData, true);
        // Each of the three refusals has a chance of 1 in 10, and the remaining 7 allow the
        // refill.
        switch (Pick(10)) {
            case 0:  // far from the camp
                pantrix::g_supplyPointList =
                    nlohmann::json::parse(R"({"stg150Camp": [[0, 0, 900]]})");
                game.SetStage(150);
                break;
            case 1:  // at the title screen
                game.SetPlayerObject(0);
                break;
            case 2:
                game.Image().SetWritable(sim_game::kSaveData, false);
                break;
            default:  // at a camp, or in a stage without the rule
                pantrix::g_supplyPointList =
                    nlohmann::json::parse(R"({"stg150Camp": [[0, 0, 100]]})");
                // Stage 150 has a camp 100 units away; stage 100 isn't in the list at all, so no
                // distance applies.
                game.SetStage(Chance(50) ? 150 : 100);
                break;
        }
    }

  private:
    // Chance(25) is true for the draws 0 to 24 out of 0 to 99.
    bool Chance(std::uint32_t percent) { return Pick(100) < percent; }
    std::uint32_t Pick(std::uint32_t n) {
        // Both bounds are inclusive, hence n - 1. n must be at least 1, because 0 would wrap round
        // to the largest unsigned value.
        return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random_);
    }
    std::int32_t Count(bool setout) {
        // Of 20 draws, 0 and 1 give no items, 2 to 4 give 9990 to 9999, and 5 gives 10000 to 14999
        // for a setout. Draws 6 and 7, and 5 when it isn't a setout, give 1 to 500; the other 12
        // give 1 to 20. Small counts are common so that shortfalls and surpluses stay ordinary,
        // with the cap reached now and then.
        const std::uint32_t kind = Pick(20);
        if (kind < 2) {
            return 0;
        }
        if (kind < 5) {
            return static_cast<std::int32_t>(9990 + Pick(10));
        }
        if (kind < 6 && setout) {  // past what a refill gives
            return static_cast<std::int32_t>(10000 + Pick(5000));
        }
        return static_cast<std::int32_t>(1 + Pick(kind < 8 ? 500 : 20));
    }
    Item Entry(bool setout) {
        // One entry in ten has no id. The others share just six ids, so the same item often turns
        // up in several entries.
        const std::uint32_t id = Chance(10) ? 0 : A + Pick(6);
        return Item{id, Count(setout)};
    }

    // Every draw advances this generator, so each value depends on all the draws before it.
    std::mt19937 random_;
};

// Whatever the layout, the refill right after a preview gives exactly what the preview printed:
// each item's carried and storage totals as it said, every other item as it was, and a refusal in
// the refill's words wherever it said one would come.
TEST_F(Looks, ARefillAfterAPreviewDoesWhatThePreviewSaid) {
    // Stops after the first seed that fails, so the output shows one layout and not hundreds of
    // follow-on failures.
    for (std::uint32_t seed = 1; seed <= 400 && !HasFailure(); ++seed) {
        // Adds the seed to every failure inside the loop, including those from Promised.
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomLayout(seed).LayOut(game_);
        const Totals before = TotalsOf(game_);
        const std::vector<std::uint8_t> bytesBefore = RefillBytes(game_);

        testing_loader::ClearLines();
        // Runs while the current setout is still 7, so the preview has to go by its argument.
        pantrix::PreviewInPlay(2);
        const std::vector<std::string> preview = testing_loader::Texts();
        ASSERT_FALSE(preview.empty());
        const Totals promised = Promised(preview, before);
        // The closing line; a hint line may follow it.
        const std::string closing =
            preview.size() > 1 && preview.back().find(" done: ") == std::string::npos
                ? preview[preview.size() - 2]
                : preview.back();
        // The verdict is what follows the last "; " of the closing line, the separator that Done
        // also writes.
        const std::string verdict = closing.substr(closing.rfind("; ") + 2);

        testing_loader::ClearLines();
        // The refill takes its setout from this global and not from an argument. It goes back to 7
        // right after, so the next seed's preview again looks at a setout that isn't current.
        pantrix::g_currentSetout = 2;
        pantrix::RefillInPlay();
        const std::vector<std::string> refill = testing_loader::Texts();
        pantrix::g_currentSetout = 7;
        ASSERT_FALSE(refill.empty());

        if (verdict == kAllowed) {
            EXPECT_EQ(refill.back(), "[Pantrix] Pantrix form Set2 [Traps]");
            // Totals and not bytes: the preview promises amounts for each item, not which entry
            // they end up in.
            EXPECT_EQ(TotalsOf(game_), promised);
        } else {
            // Only the beginning is compared, as the refill's line goes on after the reason. The
            // first line is used because further ones may follow it.
            EXPECT_TRUE(refill.front().starts_with(RefillLineOf(verdict)))
                << verdict << " / " << refill.front();
            EXPECT_TRUE(RefillBytes(game_) == bytesBefore) << "a refused refill changed memory";
        }
    }
}

// A refill cut off and not yet taken back: the preview says the refill would be refused for it.
TEST_F(Looks, APreviewWhileATakeBackIsPendingSaysTheRefillWouldWait) {
    game_.SetSetoutName(2, "Traps");
    Place(game_, 2, {{0, {A, 5}}}, {{1, {B, 4}}}, {{0, {A, 40}}});
    sim_game::WatchedMemory watched(game_.Image());
    // The first store lands, then storage stays closed: the take-back outlasts its half second.
    watched.failWrite = [](std::size_t number, pantrix::Address) { return number >= 2; };
    // The watched memory is a local that wraps the game's own image, so the looks below still see
    // the bytes the refill left behind.
    pantrix::UseMemory(watched);
    pantrix::g_currentSetout = 2;
    pantrix::Refill();
    // Makes sure that the scene exists. If the take-back had finished already, the verdict checked
    // below would be a different one.
    ASSERT_TRUE(pantrix::TakeBackPending());
    // LookedAt expects 7 and an empty event list, so both are restored after the refill and before
    // the look.
    pantrix::g_currentSetout = 7;
    virtual_os::ClearEvents();

    const std::vector<std::string> lines = LookedAt([] { pantrix::PreviewInPlay(2); });
    ASSERT_FALSE(lines.empty());
    // The pending take-back changes only the verdict; the storage part is still worked out and
    // reported.
    EXPECT_EQ(lines.back(),
              Done("storage has enough",
                   "a refill would be refused here: the last refill is still being taken back"));
    // Puts the plain image back before the watched memory goes out of scope, so nothing later
    // calls into a destroyed object.
    pantrix::UseMemory(game_.Image());
}

}  // namespace
