/*
 * Finds the ranges a refill works on and copies them into a Snapshot. ResolveRefillAddresses goes
 * first, since RefillWritable and ReadSnapshot both work from the addresses it returns. Nothing
 * here reports a failure; callers get an empty optional or false and choose the message.
 */
#include "host/refill/refill_read.h"

#include <string>
#include <utility>

#include "game/memory_map.h"
#include "host/save/host_addresses.h"

namespace pantrix {

using namespace host_map;

bool ReadEntries(HostMemory& memory, Address first, std::size_t count, ItemValue* entries) {
    // Sized for storage, the longest list read here; a larger count is refused before any load.
    // `entries` is filled only after the whole read has succeeded, so a failure leaves it
    // untouched.
    std::array<std::uint64_t, kStorageCount> words;
    if (count > words.size() || !memory.ReadWords(first, sizeof(ItemEntry), count, words.data())) {
        return false;
    }
    for (std::size_t k = 0; k < count; ++k) {
        entries[k] = UnpackEntry(words[k]);
    }
    return true;
}

std::optional<RefillAddresses> ResolveRefillAddresses(HostMemory& memory, std::int32_t setout) {
    const std::optional<Address> record = ResolveSlotRecord(memory);
    if (!record) {
        return std::nullopt;
    }
    const HostAddresses in = AddressesIn(*record);
    // The block's head is skipped here, so entry k lies at carried + k * sizeof(ItemEntry), as the
    // writer expects.
    return RefillAddresses{*record, SetoutAddress(*record, setout),
                           in.CarriedItems + kCarriedHeadSize, in.Storage, in.LiveTail};
}

bool RefillWritable(HostMemory& memory, const RefillAddresses& at, bool settle) {
    const auto both = [&memory](Address address, std::size_t size) {
        return memory.Readable(address, size) && memory.Writable(address, size);
    };
    return both(at.carried, kCarriedBytes) && (!settle || both(at.storage, kStorageBytes)) &&
           both(at.liveTail, kTailSize);
}

Address SetoutAddress(Address slotRecord, std::int32_t setout) {
    // Setout 0 starts at Setouts itself and setout 2 two strides later. A negative number would
    // wrap in the cast, so callers check it first.
    return AddressesIn(slotRecord).Setouts + static_cast<std::uint64_t>(setout) * kSetoutStride;
}

bool ReadSnapshot(HostMemory& memory, const RefillAddresses& at, bool withStorage,
                  Snapshot& snapshot) {
    std::optional<std::string> name = memory.ReadText(at.setout + kSetoutName, kSetoutNameSize);
    if (!name) {
        return false;
    }
    snapshot.name = std::move(*name);
    // The chain stops at the first failed read and leaves the snapshot partly filled, so it must
    // not be used after false. Without `withStorage`, snapshot.storage keeps whatever it held.
    return ReadEntries(memory, at.setout + kSetoutItems, kCarriedCount, snapshot.setout.data()) &&
           ReadEntries(memory, at.carried, kCarriedCount, snapshot.carried.data()) &&
           (!withStorage ||
            ReadEntries(memory, at.storage, kStorageCount, snapshot.storage.data())) &&
           memory.ReadBlock(at.setout + kSetoutTail, snapshot.setoutTail.data(), kTailSize) &&
           memory.ReadBlock(at.liveTail, snapshot.liveTail.data(), kTailSize);
}

}  // namespace pantrix
