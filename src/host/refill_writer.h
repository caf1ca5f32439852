// The refill's stores into the save data, each one journaled so that a stopped run can be taken
// back.
#pragma once

#include <cstdint>

#include "game/memory_map.h"
#include "host/refill_journal.h"
#include "host/storage_plan.h"
#include "host/take_back.h"
#include "platform/host_memory.h"

namespace pantrix {

// Every store is a compare-and-exchange against what the snapshot read, so a word the game has
// changed since is never overwritten: the run stops there instead. `stopped` says where and why.
struct Writer {
    HostMemory& memory;
    Journal& journal;
    Stopped stopped{Part::Storage, StopReason::WriteFailed};

    bool Exchanged(Part part, Exchange outcome);
    bool Count(Part part, Address entry, const ItemValue& current, std::int32_t count);
    bool Entry(Part part, Address entry, const ItemValue& current, const ItemValue& value);
    bool Empty(Address entry, const ItemValue& current);
    bool Tail(Address liveTail, const Snapshot& snapshot);
};

bool WriteStorage(Writer& writer, Address storage, const Snapshot& snapshot,
                  const StoragePlan& plan);

// `carried` is the first carried entry, past the block's head.
bool WriteCarriedAndTail(Writer& writer, Address carried, Address liveTail,
                         const Snapshot& snapshot);

// Only once the refill has landed: a refill taken back settled nothing.
void LogLeftovers(const StoragePlan& plan);

}  // namespace pantrix
