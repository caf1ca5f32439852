#include "host/refill.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "config/last_setout.h"
#include "config/settings.h"
#include "game/memory_map.h"
#include "host/balance_table.h"
#include "host/host_addresses.h"
#include "host/refill_journal.h"
#include "host/take_back.h"
#include "host/undo.h"
#include "link/console_link.h"
#include "log/log.h"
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
    std::array<std::uint64_t, kTailSize / 8> setoutTail;
    std::array<std::uint64_t, kTailSize / 8> liveTail;
};

// Where the refill reads and writes, from the slot record resolved just before the run.
struct RefillAddresses {
    Address slotRecord;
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
    std::array<ItemValue, kStorageCount> storage;  // as the storage pass leaves it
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
        *record, g_hostAddresses.Setouts + static_cast<std::uint64_t>(setout) * kSetoutStride,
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
           (!withStorage || ReadEntries(memory, at.storage, snapshot.storage)) &&
           memory.ReadBlock(at.setout + kSetoutTail, snapshot.setoutTail.data(), kTailSize) &&
           memory.ReadBlock(at.liveTail, snapshot.liveTail.data(), kTailSize);
}

std::int32_t AddWrapping(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The storage settlement, worked out on the snapshot: the plan says what storage will hold, which
// entries to write and which lines to log.
void SettleStorage(const Snapshot& snapshot, StoragePlan& plan) {
    BalanceTable balances;
    for (std::uint32_t i = 0; i < kCarriedCount; ++i) {
        balances.Subtract(snapshot.setout[i].id, snapshot.setout[i].count);
        balances.Add(snapshot.carried[i].id, snapshot.carried[i].count);
    }

    plan.storage = snapshot.storage;
    for (std::uint32_t j = 0; j < kStorageCount; ++j) {
        ItemValue& entry = plan.storage[j];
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
            while (nextFree < kStorageCount && plan.storage[nextFree].count != 0) {
                ++nextFree;
            }
            if (nextFree == kStorageCount) {
                continue;  // storage full: the surplus is dropped without a line
            }
            plan.leftovers[plan.leftoverCount++] =
                Leftover{left.id, left.balance, static_cast<std::int32_t>(nextFree++)};
        }
    }
}

// Every store is a compare-and-exchange against what the snapshot read, so a word the game has
// changed since is never overwritten: the run stops there instead. `stopped` says where and why.
struct Writer {
    HostMemory& memory;
    Journal& journal;
    Stopped stopped{Part::Storage, StopReason::WriteFailed};

    bool Exchanged(Part part, Exchange outcome) {
        if (outcome != Exchange::Swapped) {
            stopped = Stopped{part, outcome == Exchange::Changed ? StopReason::ChangedByGame
                                                                 : StopReason::WriteFailed};
            return false;
        }
        return true;
    }

    bool Count(Part part, Address entry, const ItemValue& current, std::int32_t count) {
        if (count == current.count) {
            return true;  // nothing to store, nothing to take back
        }
        const auto before = static_cast<std::uint32_t>(current.count);
        const auto written = static_cast<std::uint32_t>(count);
        if (!Exchanged(part,
                       memory.CompareExchangeU32(entry + kItemCount, before, written).outcome)) {
            return false;
        }
        journal.Add(JournalWord{part, WordKind::Count, entry + kItemCount, before, written});
        return true;
    }

    // Id first, then count, as the host's own code stores them. Taken back as one 8-byte word,
    // so the entry never holds one item's id with another's count.
    bool Entry(Part part, Address entry, const ItemValue& current, const ItemValue& value) {
        if (value.id == current.id) {
            return Count(part, entry, current, value.count);
        }
        // The id goes in by an 8-byte exchange that keeps the count: a count the game changed
        // since the snapshot stops the run before the entry holds another item.
        const std::uint64_t before = PackEntry(current.id, current.count);
        const std::uint64_t idStored = PackEntry(value.id, current.count);
        if (!Exchanged(part, memory.CompareExchangeU64(entry, before, idStored).outcome)) {
            return false;
        }
        journal.Add(JournalWord{part, WordKind::Entry, entry, before, idStored});
        if (value.count == current.count) {
            return true;
        }
        if (!Exchanged(part, memory
                                 .CompareExchangeU32(entry + kItemCount,
                                                     static_cast<std::uint32_t>(current.count),
                                                     static_cast<std::uint32_t>(value.count))
                                 .outcome)) {
            return false;
        }
        journal.words[journal.count - 1].written = PackEntry(value.id, value.count);
        return true;
    }

    // One 8-byte store, so that the game never sees the id of 0 with a count or the other way.
    bool Empty(Address entry, const ItemValue& current) {
        const std::uint64_t before = PackEntry(current.id, current.count);
        if (!Exchanged(Part::Storage, memory.CompareExchangeU64(entry, before, 0).outcome)) {
            return false;
        }
        journal.Add(JournalWord{Part::Storage, WordKind::Entry, entry, before, 0});
        return true;
    }

    bool Tail(Address liveTail, const Snapshot& snapshot) {
        for (std::size_t k = 0; k < snapshot.liveTail.size(); ++k) {
            const std::uint64_t before = snapshot.liveTail[k];
            const std::uint64_t value = snapshot.setoutTail[k];
            if (before == value) {
                continue;
            }
            const Address word = liveTail + k * 8;
            if (!Exchanged(Part::Tail, memory.CompareExchangeU64(word, before, value).outcome)) {
                return false;
            }
            journal.Add(JournalWord{Part::Tail, WordKind::Tail, word, before, value});
        }
        return true;
    }
};

bool WriteStorage(Writer& writer, Address storage, const Snapshot& snapshot,
                  const StoragePlan& plan) {
    for (std::uint32_t j = 0; j < kStorageCount; ++j) {
        const Address entry = storage + j * sizeof(ItemEntry);
        if ((plan.changes[j] == StorageChange::Count &&
             !writer.Count(Part::Storage, entry, snapshot.storage[j], plan.storage[j].count)) ||
            (plan.changes[j] == StorageChange::Empty &&
             !writer.Empty(entry, snapshot.storage[j]))) {
            return false;
        }
    }
    for (std::size_t k = 0; k < plan.leftoverCount; ++k) {
        const Leftover& left = plan.leftovers[k];
        if (left.entry < 0) {
            continue;
        }
        const auto j = static_cast<std::size_t>(left.entry);
        // The entry as the storage pass left it: a free one, one it emptied, or one whose count
        // it brought down to 0.
        const ItemValue& current = plan.storage[j];
        if (!writer.Entry(Part::Storage, storage + j * sizeof(ItemEntry), current,
                          ItemValue{left.id, left.balance})) {
            return false;
        }
    }
    return true;
}

// Only once the refill has landed: a refill taken back settled nothing.
void LogLeftovers(const StoragePlan& plan) {
    for (std::size_t k = 0; k < plan.leftoverCount; ++k) {
        const Leftover& left = plan.leftovers[k];
        const auto id = static_cast<std::int32_t>(left.id);
        LogInfo(left.entry < 0 ? "[Pantrix] NotEnough " : "[Pantrix] NewItem ", id, " c ",
                left.balance);
    }
}

bool WriteCarriedAndTail(Writer& writer, const RefillAddresses& at, const Snapshot& snapshot) {
    for (std::uint32_t i = 0; i < kCarriedCount; ++i) {
        if (!writer.Entry(Part::Carried, at.carried + i * sizeof(ItemEntry), snapshot.carried[i],
                          snapshot.setout[i])) {
            return false;
        }
    }
    return writer.Tail(at.liveTail, snapshot);
}

bool ReadableAndWritable(HostMemory& memory, Address address, std::size_t size) {
    return memory.Readable(address, size) && memory.Writable(address, size);
}

// Everything but the final pause.
void RefillSetout(HostMemory& memory, std::int32_t setout) {
    if (TakeBackPending()) {
        Report("[Pantrix] The last refill is still being taken back");
        return;
    }
    if (!IsSetoutNumber(setout)) {
        Report("[Pantrix] Setout " + std::to_string(setout) + " does not exist, refill skipped");
        return;
    }
    if (g_settings.LimitRange && !IsNearSupplyPoint()) {
        return;
    }

    const bool settle = !g_settings.NoStock;
    const std::optional<RefillAddresses> at = ResolveRefillAddresses(memory, setout);
    if (!at || !memory.Readable(at->setout, kSetoutStride)) {
        Report("[Pantrix] Save data not readable, refill skipped");
        return;
    }
    if (!ReadableAndWritable(memory, at->carried, kCarriedBytes) ||
        (settle && !ReadableAndWritable(memory, at->storage, kStorageBytes)) ||
        !ReadableAndWritable(memory, at->liveTail, kTailSize)) {
        Report("[Pantrix] Save data not writable, refill skipped");
        return;
    }

    Snapshot snapshot;
    if (!ReadSnapshot(memory, *at, settle, snapshot)) {
        Report("[Pantrix] Save data not readable, refill skipped");
        return;
    }
    if (snapshot.name.empty()) {
        Report("[Pantrix] setout is empty");
        return;
    }

    StoragePlan plan;
    if (settle) {
        SettleStorage(snapshot, plan);
    }
    // From here on the last refill is this one, landed or not.
    ForgetUndo();
    static Journal journal;  // kept off the worker's stack; only its first `count` words are read
    journal.count = 0;
    journal.storage = settle ? at->storage : 0;
    Writer writer{memory, journal};
    if ((settle && !WriteStorage(writer, at->storage, snapshot, plan)) ||
        !WriteCarriedAndTail(writer, *at, snapshot)) {
        TakeBack(memory, journal, writer.stopped, false, at->slotRecord);
        return;
    }
    LogLeftovers(plan);
    KeepForUndo(journal, at->slotRecord, setout, snapshot.name);
    Report("[Pantrix] Pantrix form Set" + std::to_string(setout) + " [" + snapshot.name + "]");
}

}  // namespace

void Refill() {
    RefillSetout(Memory(), g_currentSetout);
    os::PlatformSleep(100);
}

}  // namespace pantrix
