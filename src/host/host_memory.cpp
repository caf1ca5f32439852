/*
 * Follows pointer chains through host memory and hands out the memory object in use.
 */
#include "host/host_memory.h"

#include "host/host_addresses.h"

namespace pantrix {

HostAddresses g_hostAddresses;

namespace {
HostMemory* g_memory = nullptr;
}  // namespace

std::optional<Address> ResolveChain(HostMemory& memory, Address start,
                                    std::span<const std::uint64_t> offsets) {
    Address address = start;
    // The address after the last offset is returned without being read.
    for (const std::uint64_t offset : offsets) {
        const std::optional<Address> link = memory.ReadPointer(address);
        if (!link) {
            return std::nullopt;
        }
        address = *link + offset;  // unsigned: wraps around at 2^64
    }
    return address;
}

HostMemory& Memory() {
    return g_memory != nullptr ? *g_memory : DefaultMemory();
}

void UseMemory(HostMemory& memory) {
    // Only the pointer is kept, so the object must outlive its use here.
    g_memory = &memory;
}

}  // namespace pantrix
