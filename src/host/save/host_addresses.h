// The cached absolute host addresses, filled at start-up and by save slot detection.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host_memory.h"

namespace pantrix {

struct HostAddresses {
    Address ModuleBase = 0;
    Address CarriedItems = 0;  // head of the carried block; the entries start 8 bytes further
    Address Storage = 0;
    Address Setouts = 0;
    Address LiveTail = 0;
    // The slot detection found; the refill resolves its chain again before each run.
    std::uint32_t SaveSlot = 0;
};

extern HostAddresses g_hostAddresses;

// The detected slot's record where it is now: the game may move its save data, so the refill,
// its take-back and undo resolve the chain again each time. Empty when a link is unreadable.
std::optional<Address> ResolveSlotRecord(HostMemory& memory);

// The cached addresses with those of the carried items, storage, setouts and trailing blocks in
// the slot record at `record`; changes nothing, so a read-only look can use it.
HostAddresses AddressesIn(Address record);

// Points the cached addresses of the carried items, storage, setouts and trailing blocks into the
// slot record at `record`.
void PointAddressesAt(Address record);

}  // namespace pantrix
