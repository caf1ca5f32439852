#include "host/storage_plan.h"

#include <cstdint>

#include "game/memory_map.h"
#include "host/balance_table.h"

namespace pantrix {
namespace {

using namespace host_map;

constexpr std::int32_t kStorageCap = 9999;

std::int32_t AddWrapping(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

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

}  // namespace pantrix
