/*
 * Finds where the save data a refill needs lies and copies it into a snapshot before anything is
 * stored. The addresses come from a fresh walk to the slot record, which also refreshes
 * g_hostAddresses, and the snapshot read works only from the addresses it is handed, so resolving
 * comes first.
 */
#include "host/refill_read.h"

#include <string>
#include <utility>

#include "game/memory_map.h"
#include "host/host_addresses.h"

namespace pantrix {

using namespace host_map;

namespace {

// One block read per group of entries: the range is checked once instead of twice per entry.
template <std::size_t N>
bool ReadEntries(HostMemory& memory, Address first, std::array<ItemValue, N>& entries) {
    // Reading into a local array first means a failed read leaves `entries` as it was.
    std::array<ItemEntry, N> raw;
    if (!memory.ReadBlock(first, raw.data(), sizeof raw)) {
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        entries[i] = ItemValue{raw[i].id, raw[i].count};
    }
    return true;
}

}  // namespace

std::optional<RefillAddresses> ResolveRefillAddresses(HostMemory& memory, std::int32_t setout) {
    const std::optional<Address> record = ResolveSlotRecord(memory);
    if (!record) {
        return std::nullopt;
    }
    g_hostAddresses.CarriedItems = *record + kCarriedHead;
    g_hostAddresses.Storage = *record + kStorage;
    g_hostAddresses.Setouts = *record + kSetouts;
    g_hostAddresses.SetoutTails = g_hostAddresses.Setouts + kSetoutTail;
    g_hostAddresses.LiveTail = *record + kLiveTail;
    // The setout index counts from 0 and is used as given: 2 lies two strides past Setouts, so the
    // caller must keep it in range.
    return RefillAddresses{
        *record, g_hostAddresses.Setouts + static_cast<std::uint64_t>(setout) * kSetoutStride,
        g_hostAddresses.CarriedItems + kCarriedHeadSize, g_hostAddresses.Storage,
        g_hostAddresses.LiveTail};
}

bool ReadSnapshot(HostMemory& memory, const RefillAddresses& at, bool withStorage,
                  Snapshot& snapshot) {
    std::optional<std::string> name = memory.ReadText(at.setout + kSetoutName, kSetoutNameSize);
    if (!name) {
        return false;
    }
    snapshot.name = std::move(*name);
    // The chain stops at the first failed read, so after false the snapshot may be partly new and
    // must not be used. Without `withStorage`, its storage part keeps what it held.
    return ReadEntries(memory, at.setout + kSetoutItems, snapshot.setout) &&
           ReadEntries(memory, at.carried, snapshot.carried) &&
           (!withStorage || ReadEntries(memory, at.storage, snapshot.storage)) &&
           memory.ReadBlock(at.setout + kSetoutTail, snapshot.setoutTail.data(), kTailSize) &&
           memory.ReadBlock(at.liveTail, snapshot.liveTail.data(), kTailSize);
}

}  // namespace pantrix
