#include "host/save/host_addresses.h"

#include "game/memory_map.h"

namespace pantrix {

HostAddresses g_hostAddresses;

std::optional<Address> ResolveSlotRecord(HostMemory& memory) {
    return ResolveChain(memory, g_hostAddresses.ModuleBase + host_map::kSaveDataAnchor,
                        host_map::SlotRecordChain(g_hostAddresses.SaveSlot));
}

void PointAddressesAt(Address record) {
    using namespace host_map;
    g_hostAddresses.CarriedItems = record + kCarriedHead;
    g_hostAddresses.Storage = record + kStorage;
    g_hostAddresses.Setouts = record + kSetouts;
    g_hostAddresses.LiveTail = record + kLiveTail;
}

}  // namespace pantrix
