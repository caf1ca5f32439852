// The refill's stores into the save data, each one journaled so that a stopped run can be taken
// back.
#pragma once

#include "host/refill/refill_journal.h"
#include "host/refill/refill_plan.h"
#include "host/refill/refill_read.h"
#include "platform/host_memory.h"

namespace pantrix {

// Every store is one 8-byte compare-and-exchange against what the snapshot read, so a word the game
// has changed since is never overwritten (the run stops there instead), and the game never sees an
// id with another item's count. `stopped` says where and why.
struct Writer {
    HostMemory& memory;
    Journal& journal;
    Stopped stopped{Part::Storage, StopReason::WriteFailed};

    bool Store(Part part, Address word, std::uint64_t before, std::uint64_t written);
};

// Storage (when `settle`), then the carried entries, then the trailing block: each entry that the
// plan changes, once, to its final value.
bool WriteRefill(Writer& writer, const RefillAddresses& at, const Snapshot& snapshot,
                 const RefillPlan& plan, bool settle);

}  // namespace pantrix
