// What a refill (or an undo) wrote, word by word, so that it can be taken back or undone by
// compare-and-exchange against exactly what it wrote.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "game/memory_map.h"
#include "host/balance_table.h"
#include "platform/host_memory.h"

namespace pantrix {

// The parts of the save data a refill writes, in the order it writes them.
enum class Part : std::uint8_t { Storage, Carried, Tail };
inline constexpr std::size_t kPartCount = 3;

enum class WordKind : std::uint8_t {
    Count,  // 32-bit count of an entry whose item stays the same: a change by the game adds up
    Entry,  // 8-byte id and count of an entry whose item the store changed (or emptied)
    Tail,   // 8 bytes of the live trailing block
};

struct JournalWord {
    Part part;
    WordKind kind;
    Address address;
    std::uint64_t before;   // what the word held before the store
    std::uint64_t written;  // what the store left there
};

// The storage pass changes at most one entry per id, each new item takes one entry, every
// carried entry may change, and the trailing block has 112 words.
inline constexpr std::size_t kMaxJournalWords =
    2 * BalanceTable::kCapacity + host_map::kCarriedCount + host_map::kTailSize / 8;

struct Journal {
    std::array<JournalWord, kMaxJournalWords> words;
    std::size_t count = 0;
    Address storage = 0;  // where storage lies, 0 when the run did not settle storage

    void Add(const JournalWord& word) { words[count++] = word; }
    // Copies only the words in use (a journal is 10 KB, a refill writes a few dozen words).
    void CopyFrom(const Journal& other) {
        std::copy_n(other.words.begin(), other.count, words.begin());
        count = other.count;
        storage = other.storage;
    }
};

// An entry's id and count as one 8-byte word, id in the low half (little-endian).
constexpr std::uint64_t PackEntry(std::uint32_t id, std::int32_t count) {
    return std::uint64_t{id} | (std::uint64_t{static_cast<std::uint32_t>(count)} << 32);
}
constexpr std::uint32_t EntryId(std::uint64_t entry) {
    return static_cast<std::uint32_t>(entry);
}
constexpr std::int32_t EntryCount(std::uint64_t entry) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(entry >> 32));
}

}  // namespace pantrix
