/*
 * Works off a table of signed amounts per item against entries in memory. Both settlements run the
 * same cycle: read, work out the wanted value, store it through the caller's compare-and-exchange,
 * and book a landed store in the table at once. Because of that booking, a call that returns false
 * leaves the amounts in step with what was stored, and a later call carries on from there.
 */
#include "host/restore/refill_leftovers.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "game/memory_map.h"
#include "host/model/storage_settlement.h"
#include "host/refill/refill_read.h"

namespace pantrix {
namespace {

using namespace host_map;

// An entry or a storage the game keeps changing is read again this many times per try.
constexpr int kSettleTries = 16;

// An id or count of 0 succeeds without taking a place in the table.
bool AddItem(BalanceTable& made, ItemValue item, std::int64_t sign) {
    return item.id == 0 || item.count == 0 || made.Add(item.id, sign * item.count);
}

// One entry settled against what it holds now; false when it could not be read or written, or kept
// changing.
bool SettleInEntry(HostMemory& memory, Address entry, BalanceTable& made, bool addedOnly,
                   StoreEntry store) {
    for (int tries = 0; tries < kSettleTries; ++tries) {
        ItemValue read;
        if (!ReadEntries(memory, entry, 1, &read)) {
            return false;
        }
        // Looked up again on each try, since the entry may hold another item by now.
        const std::int64_t* amount = IsFree(read) ? nullptr : made.Find(read.id);
        if (amount == nullptr || *amount == 0 || (addedOnly && *amount < 0)) {
            return true;
        }
        ItemValue wanted = read;
        // The sign turns round: an amount of 3 asks for 3 fewer here. If the entry goes from 10 to
        // 7, AddMade books 7 - 10 = -3 and the amount reaches 0.
        FitInto(wanted, read.id, -*amount);
        if (wanted == read) {
            return true;
        }
        const Exchange outcome = store(memory, entry, PackEntry(read), PackEntry(wanted)).outcome;
        if (outcome == Exchange::Failed) {
            return false;
        }
        if (outcome == Exchange::Swapped) {
            AddMade(made, read, wanted);  // an id already in the table
            return true;
        }
    }
    return false;
}

}  // namespace

// An entry going from 5 to 8 of one item adds 8 and then -5, so 3 in all; a replaced item gives a
// plus for the new id and a minus for the old. If the second add fails, the first stays in the
// table.
bool AddMade(BalanceTable& made, ItemValue before, ItemValue written) {
    return AddItem(made, written, 1) && AddItem(made, before, -1);
}

bool SettleInEntries(HostMemory& memory, std::span<const Address> entries, BalanceTable& made,
                     bool addedOnly, StoreEntry store) {
    const auto settles = [&](const BalanceTable::Entry& left) {
        return left.id != 0 && (addedOnly ? left.amount > 0 : left.amount != 0);
    };
    if (std::none_of(made.Entries().begin(), made.Entries().end(), settles)) {
        return true;  // nothing to read
    }
    for (const Address entry : entries) {
        if (!SettleInEntry(memory, entry, made, addedOnly, store)) {
            return false;
        }
    }
    return true;
}

bool SettleMade(HostMemory& memory, Address storage, BalanceTable& made, StoreEntry store) {
    for (int tries = 0; tries < kSettleTries; ++tries) {
        std::array<ItemValue, kStorageCount> read;
        if (!ReadEntries(memory, storage, kStorageCount, read.data())) {
            return false;
        }
        // The whole storage is planned on a copy, so a later item sees the room that earlier ones
        // took or freed.
        std::array<ItemValue, kStorageCount> wanted = read;
        for (const BalanceTable::Entry& left : made.Entries()) {
            if (left.id != 0 && left.amount != 0) {
                SettleAcross(wanted, left.id, -left.amount);
            }
        }
        bool changed = false;
        for (std::uint32_t j = 0; j < kStorageCount && !changed; ++j) {
            if (wanted[j] == read[j]) {
                continue;
            }
            const Exchange outcome = store(memory, storage + j * sizeof(ItemEntry),
                                           PackEntry(read[j]), PackEntry(wanted[j]))
                                         .outcome;
            if (outcome == Exchange::Failed) {
                return false;
            }
            // An entry changed since the read makes the rest of the plan stale, so the pass ends
            // and storage is read again. Stores already landed are booked, so the new plan covers
            // only what remains.
            changed = outcome == Exchange::Changed;
            if (!changed) {
                AddMade(made, read[j], wanted[j]);  // ids already in the table
            }
        }
        // Also reached when nothing fitted: true means the pass ran through, not that the amounts
        // are 0.
        if (!changed) {
            return true;
        }
    }
    return false;
}

}  // namespace pantrix
