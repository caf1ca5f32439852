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
    std::array<std::uint8_t, kTailSize> liveTail;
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
    std::array<ItemValue, kStorageCount> storage;  // as the storage pass leaves it
    std::size_t leftoverCount = 0;
    std::array<Leftover, BalanceTable::kCapacity> leftovers;
};

// The parts of the save data a refill writes, in the order it writes them.
enum class Part : std::uint8_t { Storage, Carried, Tail };
constexpr std::size_t kPartCount = 3;
constexpr std::array<const char*, kPartCount> kPartSubjects{"Storage", "Carried items",
                                                            "Trailing block"};
constexpr std::array<const char*, kPartCount> kPartNames{"storage", "carried items",
                                                         "trailing block"};

// One 32-bit store the refill made, and the word it overwrote; or the copy of the trailing block,
// which the snapshot's live trailing block undoes.
struct Undo {
    Part part;
    Address address;
    std::uint32_t before;
};

// The storage pass changes at most one entry per id (two words when it empties one), each new
// item takes one entry (two words), every carried entry is written (two words), and the trailing
// block is copied.
constexpr std::size_t kMaxStores = 4 * BalanceTable::kCapacity + 2 * kCarriedCount + 1;

// Every store of one refill so far, so that a refill cut off halfway can be taken back.
struct Journal {
    std::array<Undo, kMaxStores> undos;
    std::size_t count = 0;
    Part failed = Part::Storage;  // the part whose write failed
};

// A store that fails is tried again after a pause while the pauses last: the host may make the
// page writable again meanwhile (it re-protects its save data when it leaves the game).
constexpr std::uint32_t kRestorePauseMs = 10;
constexpr std::uint32_t kRestorePauses = 50;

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
           (!withStorage || ReadEntries(memory, at.storage, snapshot.storage)) &&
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

// A word stored over an equal one needs no taking back, and does not count as a change.
void Note(Journal& journal, Part part, Address address, std::uint32_t before, std::uint32_t value) {
    if (before != value) {
        journal.undos[journal.count++] = Undo{part, address, before};
    }
}

bool Store(HostMemory& memory, Journal& journal, Part part, Address address, std::uint32_t before,
           std::uint32_t value) {
    if (!memory.WriteU32(address, value)) {
        journal.failed = part;
        return false;
    }
    Note(journal, part, address, before, value);
    return true;
}

// Id first, then count: two single 32-bit stores, as the host's own code makes them. `current`
// is what the entry holds, and follows each store.
bool WriteEntry(HostMemory& memory, Journal& journal, Part part, Address entry, ItemValue& current,
                const ItemValue& value) {
    if (!Store(memory, journal, part, entry, current.id, value.id)) {
        return false;
    }
    current.id = value.id;
    if (!Store(memory, journal, part, entry + kItemCount, static_cast<std::uint32_t>(current.count),
               static_cast<std::uint32_t>(value.count))) {
        return false;
    }
    current.count = value.count;
    return true;
}

bool WriteStorage(HostMemory& memory, Address storage, const Snapshot& snapshot,
                  const StoragePlan& plan, Journal& journal) {
    std::array<ItemValue, kStorageCount> current = snapshot.storage;
    for (std::uint32_t j = 0; j < kStorageCount; ++j) {
        const Address entry = storage + j * sizeof(ItemEntry);
        if (plan.changes[j] == StorageChange::Count) {
            const std::int32_t count = plan.storage[j].count;
            if (!Store(memory, journal, Part::Storage, entry + kItemCount,
                       static_cast<std::uint32_t>(current[j].count),
                       static_cast<std::uint32_t>(count))) {
                return false;
            }
            current[j].count = count;
        } else if (plan.changes[j] == StorageChange::Empty) {
            if (!memory.StoreZero8(entry)) {
                journal.failed = Part::Storage;
                return false;
            }
            Note(journal, Part::Storage, entry, current[j].id, 0);
            Note(journal, Part::Storage, entry + kItemCount,
                 static_cast<std::uint32_t>(current[j].count), 0);
            current[j] = ItemValue{0, 0};
        }
    }
    for (std::size_t k = 0; k < plan.leftoverCount; ++k) {
        const Leftover& left = plan.leftovers[k];
        if (left.entry >= 0 &&
            !WriteEntry(memory, journal, Part::Storage,
                        storage + static_cast<std::uint64_t>(left.entry) * sizeof(ItemEntry),
                        current[static_cast<std::size_t>(left.entry)],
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

bool WriteCarriedAndTail(HostMemory& memory, const RefillAddresses& at, const Snapshot& snapshot,
                         Journal& journal) {
    for (std::uint32_t i = 0; i < kCarriedCount; ++i) {
        ItemValue current = snapshot.carried[i];
        if (!WriteEntry(memory, journal, Part::Carried, at.carried + i * sizeof(ItemEntry), current,
                        snapshot.setout[i])) {
            return false;
        }
    }
    // Noted before the copy: a copy cut off by a fault has written part of the block.
    journal.undos[journal.count++] = Undo{Part::Tail, at.liveTail, 0};
    if (!memory.CopyBlock(at.setout + kSetoutTail, at.liveTail, kTailSize)) {
        journal.failed = Part::Tail;
        return false;
    }
    return true;
}

// Puts one noted store back. The trailing block is written only when it no longer reads as it
// was, so that a copy that wrote nothing is not named as left changed.
bool Restore(HostMemory& memory, const Undo& undo, const Snapshot& snapshot) {
    if (undo.part != Part::Tail) {
        return memory.WriteU32(undo.address, undo.before);
    }
    std::array<std::uint8_t, kTailSize> now;
    return (memory.ReadBlock(undo.address, now.data(), kTailSize) && now == snapshot.liveTail) ||
           memory.WriteBlock(undo.address, snapshot.liveTail.data(), kTailSize);
}

// Takes the refill's stores back, last first, and says in one line what failed and whether memory
// is back as it was. A store that still fails when the pauses are used up stays as it is and its
// part is named.
void TakeBack(HostMemory& memory, const Journal& journal, const Snapshot& snapshot) {
    std::array<bool, kPartCount> leftChanged{};
    std::uint32_t pauses = 0;
    for (std::size_t k = journal.count; k-- > 0;) {
        const Undo& undo = journal.undos[k];
        bool restored = Restore(memory, undo, snapshot);
        while (!restored && pauses < kRestorePauses) {
            ++pauses;
            os::PlatformSleep(kRestorePauseMs);
            restored = Restore(memory, undo, snapshot);
        }
        if (!restored) {
            leftChanged[static_cast<std::size_t>(undo.part)] = true;
        }
    }

    std::string changed;
    std::size_t named = 0;
    const auto total =
        static_cast<std::size_t>(std::count(leftChanged.begin(), leftChanged.end(), true));
    for (std::size_t part = 0; part < kPartCount; ++part) {
        if (leftChanged[part]) {
            ++named;
            changed += (named == 1 ? "" : named == total ? " and " : ", ");
            changed += kPartNames[part];
        }
    }
    LogInfo("[Pantrix] " + std::string(kPartSubjects[static_cast<std::size_t>(journal.failed)]) +
            " could not be written, refill stopped, " +
            (changed.empty() ? "memory is back as it was"
                             : "restore failed: " + changed + " left changed"));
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
        !ReadableAndWritable(memory, at->liveTail, kTailSize)) {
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

    StoragePlan plan;
    Journal journal;
    if (settle) {
        SettleStorage(snapshot, plan);
    }
    if ((settle && !WriteStorage(memory, at->storage, snapshot, plan, journal)) ||
        !WriteCarriedAndTail(memory, *at, snapshot, journal)) {
        TakeBack(memory, journal, snapshot);
        return;
    }
    LogLeftovers(plan);
    Report("[Pantrix] Pantrix form Set" + std::to_string(setout) + " [" + snapshot.name + "]");
}

}  // namespace

void Refill() {
    RefillSetout(Memory(), g_currentSetout);
    os::PlatformSleep(100);
}

}  // namespace pantrix
