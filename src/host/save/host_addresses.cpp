/*
 * Holds the shared address cache and derives its record-dependent part: the slot's chain is
 * followed from ModuleBase, and each block lies at a fixed offset from the record found.
 */
#include "host/save/host_addresses.h"

#include "game/memory_map.h"

namespace pantrix {

HostAddresses g_hostAddresses;

std::optional<Address> ResolveSlotRecord(HostMemory& memory) {
    return ResolveChain(memory, g_hostAddresses.ModuleBase + host_map::kSaveDataAnchor,
                        host_map::SlotRecordChain(g_hostAddresses.SaveSlot));
}

HostAddresses AddressesIn(Address record) {
    using namespace host_map;
    // Starting from a copy carries ModuleBase and SaveSlot over unchanged.
    HostAddresses addresses = g_hostAddresses;
    addresses.CarriedItems = record + kCarriedHead;
    addresses.Storage = record + kStorage;
    addresses.Setouts = record + kSetouts;
    addresses.LiveTail = record + kLiveTail;
    return addresses;
}

void PointAddressesAt(Address record) {
    g_hostAddresses = AddressesIn(record);
}

}  // namespace pantrix
