// Where a refill reads and what it reads there, taken before anything is written. The refill and
// the read-only looks at a setout share it, so they see the save the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/storage_plan.h"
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

// Resolves the save data chain of the detected slot again and updates g_hostAddresses.
std::optional<RefillAddresses> ResolveRefillAddresses(HostMemory& memory, std::int32_t setout);

// False when any part is not readable; storage is read only when `withStorage`.
bool ReadSnapshot(HostMemory& memory, const RefillAddresses& at, bool withStorage,
                  Snapshot& snapshot);

}  // namespace pantrix
