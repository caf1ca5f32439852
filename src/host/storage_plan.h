// What a refill reads, and the storage settlement it works out on that before it writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/memory_map.h"
#include "host/balance_table.h"

namespace pantrix {

struct ItemValue {
    std::uint32_t id;
    std::int32_t count;
};

// Everything the refill reads, taken before anything is written.
struct Snapshot {
    std::string name;
    std::array<ItemValue, host_map::kCarriedCount> setout;
    std::array<ItemValue, host_map::kCarriedCount> carried;
    std::array<ItemValue, host_map::kStorageCount> storage;
    std::array<std::uint64_t, host_map::kTailSize / 8> setoutTail;
    std::array<std::uint64_t, host_map::kTailSize / 8> liveTail;
};

enum class StorageChange : std::uint8_t { None, Count, Empty };

// A balance left after the storage pass: a new storage entry (entry >= 0) or a shortfall.
struct Leftover {
    std::uint32_t id;
    std::int32_t balance;
    std::int32_t entry;
};

struct StoragePlan {
    std::array<StorageChange, host_map::kStorageCount> changes{};
    std::array<ItemValue, host_map::kStorageCount> storage;  // as the storage pass leaves it
    std::size_t leftoverCount = 0;
    std::array<Leftover, BalanceTable::kCapacity> leftovers;
};

// The storage settlement, worked out on the snapshot: the plan says what storage will hold, which
// entries to write and which lines to log.
void SettleStorage(const Snapshot& snapshot, StoragePlan& plan);

}  // namespace pantrix
