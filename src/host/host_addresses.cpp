/*
 * Holds the shared host addresses and follows the save data chain anew at each call, for the slot
 * then set.
 */
#include "host/host_addresses.h"

#include "game/memory_map.h"

namespace pantrix {

HostAddresses g_hostAddresses;

std::optional<Address> ResolveSlotRecord(HostMemory& memory) {
    return ResolveChain(memory, g_hostAddresses.ModuleBase + host_map::kSaveDataAnchor,
                        host_map::SlotRecordChain(g_hostAddresses.SaveSlot));
}

}  // namespace pantrix
