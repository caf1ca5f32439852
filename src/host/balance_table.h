// The refill's balance table: item id -> signed 32-bit balance, for the at most 80 ids that one
// setout and the carried items can name. Fixed storage, no allocation; entries keep the order in
// which their ids first appeared, which is the order the leftover lines are written in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pantrix {

class BalanceTable {
  public:
    static constexpr std::size_t kCapacity = 80;

    struct Entry {
        std::uint32_t id;
        std::int32_t balance;
    };

    // Signed 32-bit arithmetic that wraps around instead of overflowing.
    void Add(std::uint32_t id, std::int32_t amount) {
        std::int32_t& balance = Slot(id);
        balance = static_cast<std::int32_t>(static_cast<std::uint32_t>(balance) +
                                            static_cast<std::uint32_t>(amount));
    }
    void Subtract(std::uint32_t id, std::int32_t amount) {
        std::int32_t& balance = Slot(id);
        balance = static_cast<std::int32_t>(static_cast<std::uint32_t>(balance) -
                                            static_cast<std::uint32_t>(amount));
    }

    // The balance of id, null when id never appeared (its balance counts as 0).
    std::int32_t* Find(std::uint32_t id) {
        for (std::size_t at = Hash(id);; at = (at + 1) % kSlots) {
            if (index_[at] == 0) {
                return nullptr;
            }
            Entry& entry = entries_[index_[at] - 1];
            if (entry.id == id) {
                return &entry.balance;
            }
        }
    }

    std::span<const Entry> Entries() const { return {entries_.data(), size_}; }

  private:
    // Open addressing, kept under a third full so that probes stay short.
    static constexpr std::size_t kSlots = 256;
    static_assert(kCapacity < kSlots / 3 + 1 && kCapacity < 255);

    static std::size_t Hash(std::uint32_t id) { return (id * 0x9E3779B1u) >> 24; }

    // Callers add at most kCapacity distinct ids (40 setout and 40 carried entries).
    std::int32_t& Slot(std::uint32_t id) {
        std::size_t at = Hash(id);
        for (; index_[at] != 0; at = (at + 1) % kSlots) {
            Entry& entry = entries_[index_[at] - 1];
            if (entry.id == id) {
                return entry.balance;
            }
        }
        entries_[size_] = Entry{id, 0};
        index_[at] = static_cast<std::uint8_t>(++size_);
        return entries_[size_ - 1].balance;
    }

    std::array<Entry, kCapacity> entries_;
    std::size_t size_ = 0;
    std::array<std::uint8_t, kSlots> index_{};  // entry number + 1; 0 is an empty slot
};

}  // namespace pantrix
