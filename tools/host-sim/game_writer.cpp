#include "game_writer.h"

#include <atomic>

namespace hostsim {
namespace {

// The first 8 bytes of an entry: another thread (the plug-in's) stores into them at any time.
std::atomic_ref<std::uint64_t> Word(const ItemArea& area, std::size_t entry) {
    return std::atomic_ref<std::uint64_t>(
        *reinterpret_cast<std::uint64_t*>(area.entries + entry * 16));
}

std::uint32_t IdOf(std::uint64_t word) {
    return static_cast<std::uint32_t>(word);
}
std::int32_t CountOf(std::uint64_t word) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(word >> 32));
}
std::uint64_t WordOf(std::uint32_t id, std::int32_t count) {
    return (std::uint64_t{static_cast<std::uint32_t>(count)} << 32) | id;
}

bool SameAreas(std::span<const ItemArea> a, const std::vector<ItemArea>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].entries != b[i].entries || a[i].count != b[i].count) {
            return false;
        }
    }
    return true;
}

void TakeView(GameWriter& writer, std::span<const ItemArea> areas) {
    writer.areas.assign(areas.begin(), areas.end());
    writer.seen.clear();
    for (const ItemArea& area : areas) {
        std::vector<std::uint64_t>& seen = writer.seen.emplace_back(area.count);
        for (std::size_t i = 0; i < area.count; ++i) {
            seen[i] = Word(area, i).load();
        }
    }
}

// One item more or less in an entry holding `word`, in a random direction (the other one where
// the first would leave 1..kGameMaxCount). The record changes only when the exchange took place;
// otherwise the entry changed again meanwhile and the next pass answers that.
bool Change(GameWriter& writer, std::size_t area, std::size_t entry, std::uint64_t word) {
    const std::uint32_t id = IdOf(word);
    const std::int32_t count = CountOf(word);
    if (id == 0 || count < 1 || count > kGameMaxCount) {
        return false;
    }
    int delta = std::bernoulli_distribution(0.5)(writer.random) ? 1 : -1;
    if (count + delta < 1 || count + delta > kGameMaxCount) {
        delta = -delta;
    }
    std::uint64_t expected = word;
    const std::uint64_t changed = WordOf(id, count + delta);
    if (!Word(writer.areas[area], entry).compare_exchange_strong(expected, changed)) {
        return false;
    }
    writer.seen[area][entry] = changed;
    writer.changes[id] += delta;
    return true;
}

// A random entry that holds an item, or none.
void ChangeOne(GameWriter& writer) {
    std::vector<std::pair<std::size_t, std::size_t>> held;
    for (std::size_t a = 0; a < writer.areas.size(); ++a) {
        for (std::size_t i = 0; i < writer.areas[a].count; ++i) {
            if (IdOf(writer.seen[a][i]) != 0) {
                held.emplace_back(a, i);
            }
        }
    }
    if (held.empty()) {
        return;
    }
    const auto [area, entry] =
        held[std::uniform_int_distribution<std::size_t>(0, held.size() - 1)(writer.random)];
    if (Change(writer, area, entry, writer.seen[area][entry])) {
        ++writer.made;
    }
}

}  // namespace

void GameWriterPass(GameWriter& writer, std::span<const ItemArea> areas, bool writable,
                    bool changeDue) {
    if (!SameAreas(areas, writer.areas)) {
        TakeView(writer, areas);
    }
    for (std::size_t a = 0; a < writer.areas.size(); ++a) {
        for (std::size_t i = 0; i < writer.areas[a].count; ++i) {
            const std::uint64_t word = Word(writer.areas[a], i).load();
            if (word == writer.seen[a][i] || !writable) {
                continue;
            }
            if (Change(writer, a, i, word)) {
                ++writer.reactions;
            } else if (IdOf(word) == 0 || CountOf(word) < 1 || CountOf(word) > kGameMaxCount) {
                writer.seen[a][i] = word;  // nothing the game may change: taken as it is
            }
        }
    }
    if (changeDue && writable) {
        ChangeOne(writer);
    }
}

nlohmann::json GameWriterRecord(const GameWriter& writer) {
    nlohmann::json changes = nlohmann::json::array();
    for (const auto& [id, delta] : writer.changes) {
        changes.push_back(nlohmann::json::array({id, delta}));
    }
    return nlohmann::json{
        {"changes", changes}, {"made", writer.made}, {"reactions", writer.reactions}};
}

}  // namespace hostsim
