#include "host/refill_writer.h"

#include <cstddef>
#include <cstdint>

#include "game/memory_map.h"
#include "host/refill_journal.h"
#include "host/storage_plan.h"
#include "host/take_back.h"
#include "log/log.h"
#include "platform/host_memory.h"

namespace pantrix {

using namespace host_map;

bool Writer::Exchanged(Part part, Exchange outcome) {
    if (outcome != Exchange::Swapped) {
        stopped = Stopped{part, outcome == Exchange::Changed ? StopReason::ChangedByGame
                                                             : StopReason::WriteFailed};
        return false;
    }
    return true;
}

bool Writer::Count(Part part, Address entry, const ItemValue& current, std::int32_t count) {
    if (count == current.count) {
        return true;  // nothing to store, nothing to take back
    }
    const auto before = static_cast<std::uint32_t>(current.count);
    const auto written = static_cast<std::uint32_t>(count);
    if (!Exchanged(part, memory.CompareExchangeU32(entry + kItemCount, before, written).outcome)) {
        return false;
    }
    journal.Add(JournalWord{part, WordKind::Count, entry + kItemCount, before, written});
    return true;
}

// Id first, then count, as the host's own code stores them. Taken back as one 8-byte word,
// so the entry never holds one item's id with another's count.
bool Writer::Entry(Part part, Address entry, const ItemValue& current, const ItemValue& value) {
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
bool Writer::Empty(Address entry, const ItemValue& current) {
    const std::uint64_t before = PackEntry(current.id, current.count);
    if (!Exchanged(Part::Storage, memory.CompareExchangeU64(entry, before, 0).outcome)) {
        return false;
    }
    journal.Add(JournalWord{Part::Storage, WordKind::Entry, entry, before, 0});
    return true;
}

bool Writer::Tail(Address liveTail, const Snapshot& snapshot) {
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

void LogLeftovers(const StoragePlan& plan) {
    for (std::size_t k = 0; k < plan.leftoverCount; ++k) {
        const Leftover& left = plan.leftovers[k];
        const auto id = static_cast<std::int32_t>(left.id);
        LogInfo(left.entry < 0 ? "[Pantrix] NotEnough " : "[Pantrix] NewItem ", id, " c ",
                left.balance);
    }
}

bool WriteCarriedAndTail(Writer& writer, Address carried, Address liveTail,
                         const Snapshot& snapshot) {
    for (std::uint32_t i = 0; i < kCarriedCount; ++i) {
        if (!writer.Entry(Part::Carried, carried + i * sizeof(ItemEntry), snapshot.carried[i],
                          snapshot.setout[i])) {
            return false;
        }
    }
    return writer.Tail(liveTail, snapshot);
}

}  // namespace pantrix
