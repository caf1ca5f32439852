#include "host/refill.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "config/last_setout.h"
#include "config/settings.h"
#include "console/link.h"
#include "host/balance_table.h"
#include "host/host_addresses.h"
#include "host/memory_map.h"
#include "loader/log.h"
#include "platform/os.h"

namespace pantrix {
namespace {

using namespace host_map;

constexpr std::int32_t kStorageCap = 9999;

struct ItemValue {
    std::uint32_t id;
    std::int32_t count;
};

// Everything the refill reads, taken before anything is written.
struct Snapshot {
    std::string name;
    std::array<ItemValue, kCarriedCount> setout;
    std::array<ItemValue, kCarriedCount> carried;
    std::array<ItemValue, kStorageCount> storage;
};

// Where the refill reads and writes, from the slot record resolved just before the run.
struct RefillAddresses {
    Address setout;
    Address carried;  // the first entry, past the block's head
    Address storage;
    Address liveTail;
};

enum class StorageChange : std::uint8_t { None, Count, Empty };

// A balance left after the storage pass: a new storage entry (entry >= 0) or a shortfall.
struct Leftover {
    std::uint32_t id;
    std::int32_t balance;
    std::int32_t entry;
};

struct StoragePlan {
    std::array<StorageChange, kStorageCount> changes{};
    std::size_t leftoverCount = 0;
    std::array<Leftover, BalanceTable::kCapacity> leftovers;
};

std::optional<RefillAddresses> ResolveRefillAddresses(HostMemory& memory, std::int32_t setout) {
    const std::optional<Address> record =
        ResolveChain(memory, g_hostAddresses.ModuleBase + kSaveDataAnchor,
                     SlotRecordChain(g_hostAddresses.SaveSlot));
    if (!record) {
        return std::nullopt;
    }
    g_hostAddresses.CarriedItems = *record + kCarriedHead;
    g_hostAddresses.Storage = *record + kStorage;
    g_hostAddresses.Setouts = *record + kSetouts;
    g_hostAddresses.SetoutTails = g_hostAddresses.Setouts + kSetoutTail;
    g_hostAddresses.LiveTail = *record + kLiveTail;
    return RefillAddresses{
        g_hostAddresses.Setouts + static_cast<std::uint64_t>(setout) * kSetoutStride,
        g_hostAddresses.CarriedItems + kCarriedHeadSize, g_hostAddresses.Storage,
        g_hostAddresses.LiveTail};
}

// One block read per group of entries: the range is checked once instead of twice per entry.
template <std::size_t N>
bool ReadEntries(HostMemory& memory, Address first, std::array<ItemValue, N>& entries) {
    std::array<ItemEntry, N> raw;
    if (!memory.ReadBlock(first, raw.data(), sizeof raw)) {
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        entries[i] = ItemValue{raw[i].id, raw[i].count};
    }
    return true;
}

bool ReadSnapshot(HostMemory& memory, const RefillAddresses& at, bool withStorage,
                  Snapshot& snapshot) {
    std::optional<std::string> name = memory.ReadText(at.setout + kSetoutName, kSetoutNameSize);
    if (!name) {
        return false;
    }
    snapshot.name = std::move(*name);
    return ReadEntries(memory, at.setout + kSetoutItems, snapshot.setout) &&
           ReadEntries(memory, at.carried, snapshot.carried) &&
           (!withStorage || ReadEntries(memory, at.storage, snapshot.storage));
}

std::int32_t AddWrapping(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The storage settlement, worked out on the snapshot: snapshot.storage becomes what storage will
// hold, and the plan says which entries to write and which lines to log.
void SettleStorage(Snapshot& snapshot, StoragePlan& plan) {
    BalanceTable balances;
    for (std::uint32_t i = 0; i < kCarriedCount; ++i) {
        balances.Subtract(snapshot.setout[i].id, snapshot.setout[i].count);
        balances.Add(snapshot.carried[i].id, snapshot.carried[i].count);
    }

    for (std::uint32_t j = 0; j < kStorageCount; ++j) {
        ItemValue& entry = snapshot.storage[j];
        std::int32_t* balance = balances.Find(entry.id);
        if (balance == nullptr || *balance == 0) {
            continue;
        }
        const std::int32_t sum = AddWrapping(*balance, entry.count);
        if (sum > kStorageCap) {
            entry.count = kStorageCap;
            plan.changes[j] = StorageChange::Count;
        } else if (sum < 0) {
            // Storage runs short: the entry is emptied and the rest is given anyway.
            entry = ItemValue{0, 0};
            plan.changes[j] = StorageChange::Empty;
        } else {
            entry.count = sum;
            plan.changes[j] = StorageChange::Count;
        }
        // A later entry with the same id is left alone.
        *balance = 0;
    }

    // Entries before this one are taken: the storage pass is over and new items only fill.
    std::uint32_t nextFree = 0;
    for (const BalanceTable::Entry& left : balances.Entries()) {
        if (left.balance < 0) {
            plan.leftovers[plan.leftoverCount++] = Leftover{left.id, left.balance, -1};
        } else if (left.balance > 0) {
            while (nextFree < kStorageCount && snapshot.storage[nextFree].count != 0) {
                ++nextFree;
            }
            if (nextFree == kStorageCount) {
                continue;  // storage full: the surplus is dropped without a line
            }
            snapshot.storage[nextFree] = ItemValue{left.id, left.balance};
            plan.leftovers[plan.leftoverCount++] =
                Leftover{left.id, left.balance, static_cast<std::int32_t>(nextFree)};
        }
    }
}

bool WriteEntry(HostMemory& memory, Address entry, const ItemValue& value) {
    // Id first, then count: two single 32-bit stores, as the host's own code makes them.
    return memory.WriteU32(entry, value.id) &&
           memory.WriteU32(entry + kItemCount, static_cast<std::uint32_t>(value.count));
}

bool WriteStorage(HostMemory& memory, Address storage, const Snapshot& snapshot,
                  const StoragePlan& plan) {
    for (std::uint32_t j = 0; j < kStorageCount; ++j) {
        const Address entry = storage + j * sizeof(ItemEntry);
        const bool written =
            plan.changes[j] == StorageChange::None ||
            (plan.changes[j] == StorageChange::Empty
                 ? memory.StoreZero8(entry)
                 : memory.WriteU32(entry + kItemCount,
                                   static_cast<std::uint32_t>(snapshot.storage[j].count)));
        if (!written) {
            return false;
        }
    }
    for (std::size_t k = 0; k < plan.leftoverCount; ++k) {
        const Leftover& left = plan.leftovers[k];
        const auto id = static_cast<std::int32_t>(left.id);
        if (left.entry < 0) {
            LogInfo("[Pantrix] NotEnough ", id, " c ", left.balance);
            continue;
        }
        LogInfo("[Pantrix] NewItem ", id, " c ", left.balance);
        const Address entry = storage + static_cast<std::uint64_t>(left.entry) * sizeof(ItemEntry);
        if (!WriteEntry(memory, entry, ItemValue{left.id, left.balance})) {
            return false;
        }
    }
    return true;
}

bool WriteCarriedAndTail(HostMemory& memory, const RefillAddresses& at, const Snapshot& snapshot) {
    for (std::uint32_t i = 0; i < kCarriedCount; ++i) {
        if (!WriteEntry(memory, at.carried + i * sizeof(ItemEntry), snapshot.setout[i])) {
            return false;
        }
    }
    return memory.CopyBlock(at.setout + kSetoutTail, at.liveTail, kTailSize);
}

bool ReadableAndWritable(HostMemory& memory, Address address, std::size_t size) {
    return memory.Readable(address, size) && memory.Writable(address, size);
}

// Everything but the final pause.
void RefillSetout(HostMemory& memory, std::int32_t setout) {
    if (!IsSetoutNumber(setout)) {
        LogInfo("[Pantrix] Setout ", setout, " does not exist, refill skipped");
        return;
    }
    if (g_settings.LimitRange && !IsNearSupplyPoint()) {
        return;
    }

    const bool settle = !g_settings.NoStock;
    const std::optional<RefillAddresses> at = ResolveRefillAddresses(memory, setout);
    if (!at || !memory.Readable(at->setout, kSetoutStride)) {
        LogInfo("[Pantrix] Save data not readable, refill skipped");
        return;
    }
    if (!ReadableAndWritable(memory, at->carried, kCarriedBytes) ||
        (settle && !ReadableAndWritable(memory, at->storage, kStorageBytes)) ||
        !memory.Writable(at->liveTail, kTailSize)) {
        LogInfo("[Pantrix] Save data not writable, refill skipped");
        return;
    }

    Snapshot snapshot;
    if (!ReadSnapshot(memory, *at, settle, snapshot)) {
        LogInfo("[Pantrix] Save data not readable, refill skipped");
        return;
    }
    if (snapshot.name.empty()) {
        Report("[Pantrix] setout is empty");
        return;
    }

    if (settle) {
        StoragePlan plan;
        SettleStorage(snapshot, plan);
        if (!WriteStorage(memory, at->storage, snapshot, plan)) {
            LogInfo("[Pantrix] Storage could not be written, refill stopped");
            return;
        }
    }
    if (!WriteCarriedAndTail(memory, *at, snapshot)) {
        LogInfo("[Pantrix] Carried items could not be written, refill stopped");
        return;
    }
    Report("[Pantrix] Pantrix form Set" + std::to_string(setout) + " [" + snapshot.name + "]");
}

}  // namespace

void Refill() {
    RefillSetout(Memory(), g_currentSetout);
    os::PlatformSleep(100);
}

}  // namespace pantrix
