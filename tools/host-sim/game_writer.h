// The game's own item changes while a refill may be writing the same words: it adds and removes
// items in carried items and storage, and answers every word someone else wrote with a change of
// its own, so a later blind store or take-back by that someone meets a word the game changed.
// Every change is one compare-and-exchange of an entry's id and count together, so the game's
// record of what it changed is exact and no entry ever holds a count without an id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostsim {

// An item list in host memory: 16-byte entries, id (u32) and count (i32) in the first 8 bytes,
// which must be 8-byte aligned.
struct ItemArea {
    unsigned char* entries = nullptr;
    std::size_t count = 0;
};

// The game never lets a count leave 1..kGameMaxCount: it changes no empty entry and empties none.
inline constexpr std::int32_t kGameMaxCount = 9999;

struct GameWriter {
    std::vector<ItemArea> areas;                    // what the view below was taken of
    std::vector<std::vector<std::uint64_t>> seen;   // per area and entry: id and count as last seen
    std::map<std::uint32_t, std::int64_t> changes;  // per item id: added minus removed by the game
    std::uint64_t made = 0;                         // changes of its own accord
    std::uint64_t reactions = 0;  // changes made in answer to a word someone else wrote
    std::minstd_rand random{20261213};
};

// One look at the areas, which must be readable. Every entry that differs from what the game last
// saw is answered with a change while `writable`; otherwise it is answered on a later pass. With
// `changeDue` (and `writable`) the game also changes one entry of its choosing. A new set of areas
// (another slot) starts a new view.
void GameWriterPass(GameWriter& writer, std::span<const ItemArea> areas, bool writable,
                    bool changeDue);

// What the game changed: {"changes": [[id, added minus removed], ...], "made": N, "reactions": N}.
nlohmann::json GameWriterRecord(const GameWriter& writer);

}  // namespace hostsim
