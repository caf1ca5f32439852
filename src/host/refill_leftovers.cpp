/*
 * Keeps a per-item balance of what a run's changes made and works it off in storage. SettleMade
 * plans new storage entries from the balance and writes them one by one. Each exchange that
 * succeeds is entered with AddMade, so the table holds what is still unsettled even after a
 * failure.
 */
#include "host/refill_leftovers.h"

#include <array>
#include <cstdint>

#include "game/memory_map.h"
#include "host/refill_read.h"
#include "host/storage_settlement.h"

namespace pantrix {
namespace {

using namespace host_map;

// A storage the game keeps changing is read again this many times per try.
constexpr int kSettleTries = 16;

bool AddItem(BalanceTable& made, ItemValue item, std::int64_t sign) {
    return item.id == 0 || item.count == 0 || made.Add(item.id, sign * item.count);
}

}  // namespace

// An entry going from 5 to 9 of an item adds +9 and -5, so +4.
bool AddMade(BalanceTable& made, ItemValue before, ItemValue written) {
    return AddItem(made, written, 1) && AddItem(made, before, -1);
}

bool SettleMade(HostMemory& memory, Address storage, BalanceTable& made) {
    for (int tries = 0; tries < kSettleTries; ++tries) {
        std::array<ItemValue, kStorageCount> read;
        if (!ReadEntries(memory, storage, kStorageCount, read.data())) {
            return false;
        }
        std::array<ItemValue, kStorageCount> wanted = read;
        // For an amount of +4, -4 goes to storage; an entry then written from 10 to 6 adds -4 and
        // brings the amount to 0.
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
            const Exchange outcome =
                memory
                    .CompareExchangeU64(storage + j * sizeof(ItemEntry), PackEntry(read[j]),
                                        PackEntry(wanted[j]))
                    .outcome;
            if (outcome == Exchange::Failed) {
                return false;
            }
            // A changed entry ends this pass; the next one reads storage afresh and plans only the
            // amounts still left.
            changed = outcome == Exchange::Changed;
            if (!changed) {
                AddMade(made, read[j], wanted[j]);  // ids already in the table
            }
        }
        if (!changed) {
            return true;
        }
    }
    return false;
}

}  // namespace pantrix
