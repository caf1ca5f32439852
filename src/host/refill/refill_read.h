// Where a refill reads and what it reads there, taken before anything is written. The refill and
// the read-only looks at a setout share it, so they see the save the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "game/memory_map.h"
#include "host/model/item_value.h"
#include "platform/host_memory.h"

namespace pantrix {

// Where the refill reads and writes, from the slot record resolved just before the run.
struct RefillAddresses {
    Address slotRecord;
    Address setout;
    Address carried;  // the first entry, past the block's head
    Address storage;
    Address liveTail;
};

// Everything the refill reads, taken before anything is written. Each entry's id and count come
// from one 8-byte load, so they belong to the same moment.
struct Snapshot {
    std::string name;
    std::array<ItemValue, host_map::kCarriedCount> setout;
    std::array<ItemValue, host_map::kCarriedCount> carried;
    std::array<ItemValue, host_map::kStorageCount> storage;
    std::array<std::uint64_t, host_map::kTailSize / 8> setoutTail;
    std::array<std::uint64_t, host_map::kTailSize / 8> liveTail;
};

// Resolves the save data chain of the detected slot again; writes nothing, g_hostAddresses
// included, so the read-only looks use it as the refill does.
std::optional<RefillAddresses> ResolveRefillAddresses(HostMemory& memory, std::int32_t setout);

// Where setout `setout` starts in the slot record at `slotRecord`.
Address SetoutAddress(Address slotRecord, std::int32_t setout);

// Whether every range a refill writes (the carried items, storage when it settles, the live
// trailing block) can be read and written now.
bool RefillWritable(HostMemory& memory, const RefillAddresses& at, bool settle);

// False when any part is not readable; storage is read only when `withStorage`.
bool ReadSnapshot(HostMemory& memory, const RefillAddresses& at, bool withStorage,
                  Snapshot& snapshot);

// The id-and-count words of `count` entries from `first`, each one 8-byte load.
bool ReadEntries(HostMemory& memory, Address first, std::size_t count, ItemValue* entries);

}  // namespace pantrix
