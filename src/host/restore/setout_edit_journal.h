// The words of one setout record a setout change writes, and what it wrote there, so that a change
// stopped partway can be taken back and a landed one undone, each by compare-and-exchange against
// exactly what it left.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/memory_map.h"
#include "platform/host_memory.h"

namespace pantrix {

// In the order a change writes them: the entries' ids and counts, the trailing block, the name
// last, so that a setout is named only once what it holds is there.
inline constexpr std::size_t kEntryWords = host_map::kCarriedCount;
inline constexpr std::size_t kTailWords = host_map::kTailSize / 8;
inline constexpr std::size_t kNameWords = host_map::kSetoutNameSize / 8;
inline constexpr std::size_t kFirstTailWord = kEntryWords;
inline constexpr std::size_t kFirstNameWord = kEntryWords + kTailWords;
inline constexpr std::size_t kSetoutWords = kEntryWords + kTailWords + kNameWords;

using SetoutWords = std::array<std::uint64_t, kSetoutWords>;

// Where word k of the setout record at `setout` lies.
constexpr Address SetoutWordAddress(Address setout, std::size_t k) {
    using namespace host_map;
    return k < kFirstTailWord   ? setout + kSetoutItems + k * sizeof(ItemEntry)
           : k < kFirstNameWord ? setout + kSetoutTail + (k - kFirstTailWord) * 8
                                : setout + kSetoutName + (k - kFirstNameWord) * 8;
}

struct EditWord {
    Address address;
    std::uint64_t before;   // what the word held before the change's store
    std::uint64_t written;  // what the store left there
};

struct EditJournal {
    std::array<EditWord, kSetoutWords> words;
    std::size_t count = 0;
};

}  // namespace pantrix
