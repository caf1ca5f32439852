// Item id -> signed 64-bit amount, for the refill's balances and the take-back's leftovers. Fixed
// storage, no allocation, a bound that is checked; entries keep the order in which their ids first
// appeared, which is the order of the lines that name them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pantrix {

class BalanceTable {
  public:
    // A refill names at most 80 ids (40 setout and 40 carried entries) and its journal holds ids
    // only from those and from storage entries it settled them in; the margin keeps a bound that
    // is never met in use.
    static constexpr std::size_t kCapacity = 160;

    struct Entry {
        std::uint32_t id;
        std::int64_t amount;
    };

    // False, with nothing added, when the table is full. Amounts come from 32-bit counts, a few
    // hundred at most per id, so a 64-bit sum cannot overflow.
    bool Add(std::uint32_t id, std::int64_t amount) {
        std::int64_t* slot = Slot(id);
        if (slot == nullptr) {
            return false;
        }
        *slot += amount;
        return true;
    }

    // The amount of id, null when id never appeared (its amount counts as 0).
    std::int64_t* Find(std::uint32_t id) {
        for (std::size_t at = Hash(id);; at = (at + 1) % kSlots) {
            if (index_[at] == 0) {
                return nullptr;
            }
            Entry& entry = entries_[index_[at] - 1];
            if (entry.id == id) {
                return &entry.amount;
            }
        }
    }

    std::span<const Entry> Entries() const { return {entries_.data(), size_}; }

  private:
    // Open addressing, kept under a third full so that probes stay short.
    static constexpr std::size_t kSlots = 512;
    static_assert(kCapacity < kSlots / 3 + 1 && kCapacity < 255);

    static std::size_t Hash(std::uint32_t id) { return (id * 0x9E3779B1u) >> 23; }

    std::int64_t* Slot(std::uint32_t id) {
        std::size_t at = Hash(id);
        for (; index_[at] != 0; at = (at + 1) % kSlots) {
            Entry& entry = entries_[index_[at] - 1];
            if (entry.id == id) {
                return &entry.amount;
            }
        }
        if (size_ == kCapacity) {
            return nullptr;
        }
        entries_[size_] = Entry{id, 0};
        index_[at] = static_cast<std::uint8_t>(++size_);
        return &entries_[size_ - 1].amount;
    }

    std::array<Entry, kCapacity> entries_;
    std::size_t size_ = 0;
    std::array<std::uint8_t, kSlots> index_{};  // entry number + 1; 0 is an empty slot
};

}  // namespace pantrix
