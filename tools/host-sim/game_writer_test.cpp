// The game's own item changes: its record must be exact however its writes and someone else's
// interleave, and it must never leave an entry the game itself would not hold.
#include "game_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>

namespace {

using namespace hostsim;

struct Entry {
    std::uint32_t id;
    std::int32_t count;
    std::uint64_t extra;
};
static_assert(sizeof(Entry) == 16);

// Carried items and storage, as the host lays them out.
struct Items {
    alignas(16) std::array<Entry, 4> carried{};
    alignas(16) std::array<Entry, 6> storage{};

    std::array<ItemArea, 2> Areas() {
        return {ItemArea{reinterpret_cast<unsigned char*>(carried.data()), carried.size()},
                ItemArea{reinterpret_cast<unsigned char*>(storage.data()), storage.size()}};
    }
    std::int64_t Total(std::uint32_t id) const {
        std::int64_t total = 0;
        for (const auto* list : {carried.data(), storage.data()}) {
            const std::size_t size = list == carried.data() ? carried.size() : storage.size();
            for (std::size_t i = 0; i < size; ++i) {
                total += list[i].id == id ? list[i].count : 0;
            }
        }
        return total;
    }
    bool AllValid() const {
        for (const Entry& e : carried) {
            if ((e.id == 0) != (e.count == 0) || e.count < 0 || e.count > kGameMaxCount) {
                return false;
            }
        }
        for (const Entry& e : storage) {
            if ((e.id == 0) != (e.count == 0) || e.count < 0 || e.count > kGameMaxCount) {
                return false;
            }
        }
        return true;
    }
};

std::int64_t Recorded(const GameWriter& writer, std::uint32_t id) {
    const auto found = writer.changes.find(id);
    return found == writer.changes.end() ? 0 : found->second;
}

// Someone else's store, then passes: what the game made of it, as (id, count) of the entry.
struct AnswerCase {
    const char* what;
    Entry before;
    Entry written;
    bool writableAtFirst;
    bool answered;
    std::int32_t lowest;  // the count afterwards lies in [lowest, highest]
    std::int32_t highest;
};
void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.what;
}

class GameWriterAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(GameWriterAnswers, AWordSomeoneElseWrote) {
    const AnswerCase& c = GetParam();
    Items items;
    items.storage[2] = c.before;
    GameWriter writer;
    GameWriterPass(writer, items.Areas(), true, false);
    EXPECT_EQ(std::memcmp(&items.storage[2], &c.before, 16), 0) << "changed unasked";

    items.storage[2].id = c.written.id;
    items.storage[2].count = c.written.count;
    if (!c.writableAtFirst) {
        GameWriterPass(writer, items.Areas(), false, true);
        EXPECT_EQ(items.storage[2].count, c.written.count) << "written while read-only";
    }
    GameWriterPass(writer, items.Areas(), true, false);
    GameWriterPass(writer, items.Areas(), true, false);  // its own change is no news to it

    const Entry& now = items.storage[2];
    EXPECT_EQ(now.id, c.written.id);
    EXPECT_GE(now.count, c.lowest);
    EXPECT_LE(now.count, c.highest);
    EXPECT_EQ(writer.reactions, c.answered ? 1u : 0u);
    EXPECT_EQ(Recorded(writer, c.written.id), now.count - c.written.count);
    EXPECT_EQ(now.extra, c.before.extra);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameWriterAnswers,
    testing::Values(AnswerCase{"count", {1, 50, 7}, {1, 44, 7}, true, true, 43, 45},
                    AnswerCase{
                        "count while read-only", {1, 50, 7}, {1, 44, 7}, false, true, 43, 45},
                    AnswerCase{"new item: never emptied", {0, 0, 0}, {13, 1, 0}, true, true, 2, 2},
                    AnswerCase{"at the cap", {3, 9998, 0}, {3, 9999, 0}, true, true, 9998, 9998},
                    AnswerCase{"emptied: left empty", {13, 1, 0}, {0, 0, 0}, true, false, 0, 0},
                    AnswerCase{"id before its count", {0, 0, 0}, {13, 0, 0}, true, false, 0, 0}));

// The game's changes and someone else's exact changes run at once: every item's total is the
// start plus both records, and no entry is ever left invalid.
TEST(GameWriter, RecordIsExactWhileAnotherThreadChangesTheSameWords) {
    Items items;
    items.carried[0] = {1, 4, 0};
    items.carried[1] = {13, 1, 0};
    items.storage[0] = {1, 50, 0};
    items.storage[1] = {2, 20, 0};
    items.storage[2] = {3, 9998, 0};
    GameWriter writer;
    std::atomic<bool> stop{false};
    std::array<std::int64_t, 14> others{};
    std::thread other([&] {
        // Moves items between carried and storage entries with exchanges of its own, as a careful
        // refill would; each that lands changes the totals by its record.
        std::minstd_rand random(7);
        const auto areas = items.Areas();
        while (!stop.load()) {
            const ItemArea& area = areas[random() % 2];
            auto* word = reinterpret_cast<std::uint64_t*>(area.entries + (random() % 3) * 16);
            std::atomic_ref<std::uint64_t> ref(*word);
            std::uint64_t seen = ref.load();
            const auto id = static_cast<std::uint32_t>(seen);
            const auto count = static_cast<std::int32_t>(seen >> 32);
            const int delta = random() % 2 ? 5 : -5;
            if (id != 0 && count + delta >= 1 && count + delta <= kGameMaxCount &&
                ref.compare_exchange_strong(
                    seen, (std::uint64_t{static_cast<std::uint32_t>(count + delta)} << 32) | id)) {
                others[id] += delta;
            }
        }
    });
    for (int pass = 0; pass < 20000; ++pass) {
        GameWriterPass(writer, items.Areas(), pass % 3 != 0, true);
    }
    stop.store(true);
    other.join();

    EXPECT_GT(writer.made, 0u);
    EXPECT_GT(writer.reactions, 0u);
    EXPECT_TRUE(items.AllValid());
    const std::array<std::pair<std::uint32_t, std::int64_t>, 4> start{
        {{1, 54}, {2, 20}, {3, 9998}, {13, 1}}};
    for (const auto& [id, total] : start) {
        EXPECT_EQ(items.Total(id), total + others[id] + Recorded(writer, id)) << "item " << id;
    }
    const auto record = GameWriterRecord(writer);
    EXPECT_EQ(record["made"], writer.made);
    EXPECT_EQ(record["changes"].size(), writer.changes.size());
}

}  // namespace
