// A refill whose writes fail partway, as when the host re-protects or tears down its save data
// between the refill's check and its stores: what was written is taken back, and one line says
// what failed and whether memory is back as it was. A take-back that cannot finish within its
// half second stays pending and is finished by later passes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game/memory_map.h"
#include "host/play/refill.h"
#include "host/restore/take_back.h"
#include "host/restore/undo.h"
#include "refill_fixture.h"
#include "watched_memory.h"

namespace {

using sim_game::SimGame;
using sim_game::WatchedMemory;
using testing::ElementsAre;
using testing::ElementsAreArray;
namespace map = pantrix::host_map;

constexpr std::uint32_t A = 101, B = 102, C = 103, D = 104, E = 105, F = 106;
constexpr std::int32_t kSetout = 3;

// The parts a refill writes, in its order, with the names its lines use.
enum Part { kStorage, kCarried, kTail };
const char* const kSubjects[] = {"Storage", "Carried items", "Trailing block"};

// Every kind of store the refill makes: a storage count lowered, one capped at 9999, an entry
// emptied and then taken by a new item, an item storage does not hold, carried entries that
// change and entries that stay the same, and the trailing block. Bytes 8..15 of every entry and
// the untouched bytes around hold marks.
void Arrange(SimGame& game, bool noStock) {
    pantrix::g_settings.NoStock = noStock;
    pantrix::g_currentSetout = kSetout;
    game.SetSetoutName(kSetout, "Hunt");
    game.SetSetoutItem(kSetout, 0, {A, 5});
    game.SetSetoutItem(kSetout, 1, {D, 10});
    game.SetSetoutItem(kSetout, 3, {C, 3});
    game.SetSetoutItem(kSetout, 4, {E, 5});
    game.SetSetoutItem(kSetout, 39, {F, 1});
    std::vector<std::uint8_t> tail(map::kTailSize);
    for (std::size_t i = 0; i < tail.size(); ++i) {
        tail[i] = static_cast<std::uint8_t>(i * 5 + 1);
    }
    game.SetSetoutTail(kSetout, tail);

    const std::vector<std::uint8_t> mark(8, 0xEE);
    for (std::uint32_t i = 0; i < map::kCarriedCount; ++i) {
        game.Image().Poke(game.CarriedEntry(i) + 8, mark.data(), 8);
    }
    for (std::uint32_t j = 0; j < map::kStorageCount; ++j) {
        game.Image().Poke(game.StorageEntry(j) + 8, mark.data(), 8);
    }
    const std::vector<std::uint8_t> liveTail(map::kTailSize, 0xA5);
    game.Image().Poke(game.LiveTail(), liveTail.data(), liveTail.size());

    game.SetCarried(0, {A, 2});
    game.SetCarried(2, {B, 4});
    game.SetCarried(4, {E, 8});
    game.SetCarried(39, {F, 1});  // the same as the setout's: a store that changes nothing
    game.SetStorage(0, {D, 4});
    game.SetStorage(1, {A, 10});
    game.SetStorage(2, {E, 9998});
    game.SetStorage(3, {F, 0});
}

// The bytes of each part, entries whole.
struct Parts {
    std::vector<std::uint8_t> bytes[3];
};

Parts Read(SimGame& game) {
    return Parts{{game.Image().PeekBytes(game.StorageEntry(0), map::kStorageBytes),
                  game.Image().PeekBytes(game.CarriedEntry(0), map::kCarriedBytes),
                  game.Image().PeekBytes(game.LiveTail(), map::kTailSize)}};
}

Part PartOf(const SimGame& game, pantrix::Address address) {
    if (address >= game.StorageEntry(0) && address < game.StorageEntry(0) + map::kStorageBytes) {
        return kStorage;
    }
    return address >= game.LiveTail() && address < game.LiveTail() + map::kTailSize ? kTail
                                                                                    : kCarried;
}

// A carried items write of Arrange's refill with storage: the storage and two carried entries are
// written before it.
constexpr std::size_t kCarriedWrite = 6;

// Write kCarriedWrite fails and the storage stays read-only from then on, so the carried items can
// be taken back but the storage cannot.
std::function<bool(std::size_t, pantrix::Address)> CarriedWriteFailsThenStorage(
    const SimGame& game) {
    return [&game](std::size_t number, pantrix::Address address) {
        return number == kCarriedWrite ||
               (number > kCarriedWrite && PartOf(game, address) == kStorage);
    };
}

// How the failure lasts: only the chosen write fails, or it and every write after it (the page
// stays read-only, so the refill's stores cannot be taken back either).
enum class Lasting { OneWrite, FromThenOn };

struct FailureCase {
    const char* name;
    bool noStock;
    Lasting lasting;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class WriteFails : public GameTest, public testing::WithParamInterface<FailureCase> {};

// Runs the refill once without failures to learn its writes, then once for every write n on a
// fresh game with write n failing.
TEST_P(WriteFails, AtEveryWriteTheRefillIsTakenBackOrNamesWhatIsLeftChanged) {
    const FailureCase& c = GetParam();
    // The part of each write, and whether it changes a byte there.
    std::vector<Part> writeParts;
    std::vector<bool> writeChanges;
    {
        SimGame game;
        game.Install(1);
        Arrange(game, c.noStock);
        WatchedMemory watched(game.Image());
        pantrix::UseMemory(watched);
        pantrix::Refill();
        ASSERT_EQ(testing_loader::Texts().back(), "[Pantrix] Pantrix form Set3 [Hunt]");
        for (const WatchedMemory::Write& write : watched.Writes()) {
            writeParts.push_back(PartOf(game, write.address));
            writeChanges.push_back(write.changed);
        }
        ASSERT_EQ(writeParts.back(), kTail);
        // Storage: two counts, and one entry emptied and taken by a new item in one store;
        // carried: the 5 entries that differ; the trailing block in 112 words.
        ASSERT_EQ(writeParts.size(), (c.noStock ? 0u : 3u) + 5 + map::kTailSize / 8);
    }

    for (std::size_t n = 1; n <= writeParts.size(); ++n) {
        SCOPED_TRACE("write " + std::to_string(n) + " fails");
        testing_loader::ClearLines();
        virtual_os::ClearEvents();
        SimGame game;
        game.Install(1);
        Arrange(game, c.noStock);
        const Parts before = Read(game);
        WatchedMemory watched(game.Image());
        watched.failWrite = [&](std::size_t number, pantrix::Address) {
            return c.lasting == Lasting::OneWrite ? number == n : number >= n;
        };
        pantrix::UseMemory(watched);

        pantrix::Refill();

        // Every store before write n changed a word; when they cannot be taken back (the page
        // stays read-only) the take-back waits half a second and stays pending.
        const bool pending = c.lasting == Lasting::FromThenOn && n > 1;
        const std::string line = std::string("[Pantrix] ") + kSubjects[writeParts[n - 1]] +
                                 " could not be written, refill stopped, memory is back as it was";
        std::vector<std::string> pauses;
        if (pending) {
            pauses.assign(50, "pause 10");
        }
        pauses.push_back("pause 100");
        EXPECT_THAT(virtual_os::Events(), ElementsAreArray(pauses));
        EXPECT_EQ(pantrix::TakeBackPending(), pending);
        if (pending) {
            EXPECT_THAT(testing_loader::Texts(), ElementsAre());
            const Parts during = Read(game);
            for (const Part part : {kStorage, kCarried, kTail}) {
                bool written = false;
                for (std::size_t k = 1; k < n; ++k) {
                    written = written || writeParts[k - 1] == part;
                }
                EXPECT_EQ(during.bytes[part] != before.bytes[part], written) << kSubjects[part];
            }
            // Nothing starts while it waits; once the page is back, the next pass finishes it.
            pantrix::Refill();
            pantrix::Undo();
            EXPECT_THAT(testing_loader::Texts(),
                        ElementsAre("[Pantrix] The last refill is still being taken back",
                                    "[Pantrix] The last refill is still being taken back"));
            EXPECT_EQ(Read(game).bytes[kCarried], during.bytes[kCarried]);
            testing_loader::ClearLines();
            watched.failWrite = nullptr;
            pantrix::ContinueTakeBack();
            EXPECT_FALSE(pantrix::TakeBackPending());
        }
        EXPECT_THAT(testing_loader::Texts(), ElementsAre(line));

        const Parts after = Read(game);
        for (const Part part : {kStorage, kCarried, kTail}) {
            EXPECT_EQ(after.bytes[part], before.bytes[part]) << kSubjects[part];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFails,
    testing::Values(FailureCase{"OneWriteWithStorage", false, Lasting::OneWrite},
                    FailureCase{"FromThenOnWithStorage", false, Lasting::FromThenOn},
                    FailureCase{"OneWriteNoStock", true, Lasting::OneWrite},
                    FailureCase{"FromThenOnNoStock", true, Lasting::FromThenOn}));

// The page comes back while the restore waits: every store is taken back after all.
TEST_F(GameTest, RestoreWaitsForThePageToComeBack) {
    Arrange(game_, false);
    const Parts before = Read(game_);
    WatchedMemory watched(game_.Image());
    int pauses = 0;
    virtual_os::OnSleep([&](std::chrono::milliseconds) { ++pauses; });
    watched.failWrite = [&](std::size_t number, pantrix::Address) {
        return number >= kCarriedWrite && pauses < 3;
    };
    pantrix::UseMemory(watched);

    pantrix::Refill();

    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] Carried items could not be written, refill stopped, "
                            "memory is back as it was"));
    EXPECT_THAT(virtual_os::Events(), ElementsAre("pause 10", "pause 10", "pause 10", "pause 100"));
    const Parts after = Read(game_);
    EXPECT_EQ(after.bytes[kStorage], before.bytes[kStorage]);
    EXPECT_EQ(after.bytes[kCarried], before.bytes[kCarried]);
    EXPECT_EQ(after.bytes[kTail], before.bytes[kTail]);
}

// Only the storage stays read-only: the carried items are taken back and the take-back waits for
// the storage. When the save slot record moves meanwhile, it is dropped with one line that names
// the storage, and refills run again.
TEST_F(GameTest, APendingTakeBackIsDroppedWhenTheSaveMoves) {
    Arrange(game_, false);
    const Parts before = Read(game_);
    WatchedMemory watched(game_.Image());
    watched.failWrite = CarriedWriteFailsThenStorage(game_);
    pantrix::UseMemory(watched);

    pantrix::Refill();
    pantrix::ContinueTakeBack();

    EXPECT_TRUE(pantrix::TakeBackPending());
    EXPECT_THAT(testing_loader::Texts(), ElementsAre());
    Parts after = Read(game_);
    EXPECT_NE(after.bytes[kStorage], before.bytes[kStorage]);
    EXPECT_EQ(after.bytes[kCarried], before.bytes[kCarried]);

    // The save data object now points at another slot's record.
    game_.Image().PokePointer(sim_game::kSaveHolder + map::kSaveDataPointer,
                              sim_game::kSaveData + 0x10000);
    pantrix::ContinueTakeBack();
    EXPECT_FALSE(pantrix::TakeBackPending());
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] Carried items could not be written, refill stopped, "
                            "restore failed: storage left changed"));
}

// The same save is loaded again (back to the title and in again) while the take-back waits for
// its storage: every entry is as before the refill and the slot's counter is back. The take-back
// ends at once, names the storage it did not put back, and writes nothing into the loaded save:
// its relative changes would have emptied the entry the refill lowered from (A,10) to (A,7).
TEST_F(GameTest, APendingTakeBackEndsWhenTheSaveIsLoadedAgain) {
    Arrange(game_, false);
    game_.SetCounter(1, 500);
    const Parts before = Read(game_);
    WatchedMemory watched(game_.Image());
    watched.failWrite = CarriedWriteFailsThenStorage(game_);
    pantrix::UseMemory(watched);
    pantrix::Refill();
    game_.SetCounter(1, 530);  // the game plays on
    pantrix::ContinueTakeBack();
    ASSERT_TRUE(pantrix::TakeBackPending());
    ASSERT_NE(Read(game_).bytes[kStorage], before.bytes[kStorage]);

    for (const Part part : {kStorage, kCarried, kTail}) {
        const pantrix::Address first = part == kStorage   ? game_.StorageEntry(0)
                                       : part == kCarried ? game_.CarriedEntry(0)
                                                          : game_.LiveTail();
        game_.Image().Poke(first, before.bytes[part].data(), before.bytes[part].size());
    }
    game_.SetCounter(1, 490);
    watched.failWrite = nullptr;
    const std::size_t writes = watched.Writes().size();
    pantrix::ContinueTakeBack();

    EXPECT_FALSE(pantrix::TakeBackPending());
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] Carried items could not be written, refill stopped, "
                            "restore failed: storage left changed"));
    EXPECT_EQ(watched.Writes().size(), writes);
    const Parts after = Read(game_);
    for (const Part part : {kStorage, kCarried, kTail}) {
        EXPECT_EQ(after.bytes[part], before.bytes[part]) << kSubjects[part];
    }
}

// The save data chain breaks for a moment while a take-back waits: it stays pending, and ends once
// the chain resolves to the same record again.
TEST_F(GameTest, APendingTakeBackWaitsWhileTheChainIsBroken) {
    Arrange(game_, false);
    const Parts before = Read(game_);
    WatchedMemory watched(game_.Image());
    watched.failWrite = CarriedWriteFailsThenStorage(game_);
    pantrix::UseMemory(watched);
    pantrix::Refill();
    ASSERT_TRUE(pantrix::TakeBackPending());

    const pantrix::Address link = sim_game::kSaveHolder + map::kSaveDataPointer;
    game_.Image().PokePointer(link, 0);
    pantrix::ContinueTakeBack();
    EXPECT_TRUE(pantrix::TakeBackPending());
    EXPECT_THAT(testing_loader::Texts(), ElementsAre());

    game_.Image().PokePointer(link, sim_game::kSaveData);
    watched.failWrite = nullptr;
    pantrix::ContinueTakeBack();
    EXPECT_FALSE(pantrix::TakeBackPending());
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] Carried items could not be written, refill stopped, "
                            "memory is back as it was"));
    const Parts after = Read(game_);
    for (const Part part : {kStorage, kCarried, kTail}) {
        EXPECT_EQ(after.bytes[part], before.bytes[part]) << kSubjects[part];
    }
}

// The player uses all five A the refill gave while it is taken back, so storage must give up the
// three it added; storage refuses that for longer than the deadline. The settlement stays pending
// with the take-back and lands on a later pass: A ends at 12 - 5.
TEST_F(GameTest, ARefusedSettlementStaysPendingWithTheTakeBack) {
    Arrange(game_, false);
    WatchedMemory watched(game_.Image());
    const pantrix::Address lastTailWord = game_.LiveTail() + map::kTailSize - 8;
    bool stopped = false;
    int storageRestores = 0;
    bool refused = true;
    watched.failWrite = [&](std::size_t, pantrix::Address address) {
        if (address == lastTailWord && !stopped) {
            stopped = true;
            game_.SetCarried(0, {});
            return true;
        }
        // The take-back's own three storage entries go back; the settlement after them fails.
        return stopped && PartOf(game_, address) == kStorage && ++storageRestores > 3 && refused;
    };
    pantrix::UseMemory(watched);

    pantrix::Refill();
    EXPECT_TRUE(pantrix::TakeBackPending());
    EXPECT_THAT(testing_loader::Texts(), ElementsAre());
    EXPECT_EQ(game_.Storage(1), (sim_game::Item{A, 10}));

    refused = false;
    pantrix::ContinueTakeBack();
    EXPECT_FALSE(pantrix::TakeBackPending());
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] Trailing block could not be written, refill stopped, "
                            "memory is back as it was"));
    EXPECT_EQ(game_.Storage(1), (sim_game::Item{A, 7}));
    EXPECT_EQ(game_.Carried(0), sim_game::Item{});
}

// The arranged refill, landed: every kind of store it was meant to make, and its item lines
// before its report.
TEST_F(GameTest, TheArrangedRefillMakesEveryKindOfStore) {
    Arrange(game_, false);
    pantrix::Refill();
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] NewItem 102 c 4", "[Pantrix] NotEnough 103 c -3",
                            "[Pantrix] Pantrix form Set3 [Hunt]"));
    const std::vector<sim_game::Item> storage = game_.AllStorage();
    EXPECT_THAT(std::vector(storage.begin(), storage.begin() + 5),
                ElementsAre(sim_game::Item{B, 4}, sim_game::Item{A, 7}, sim_game::Item{E, 9999},
                            sim_game::Item{F, 0}, sim_game::Item{}));
    EXPECT_EQ(game_.Carried(1), (sim_game::Item{D, 10}));
    EXPECT_EQ(game_.Carried(2), sim_game::Item{});
}

}  // namespace
