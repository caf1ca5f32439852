#include "host/refill/refill_plan.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "host/model/balance_table.h"
#include "host/model/storage_settlement.h"

namespace pantrix {

using namespace host_map;

ItemValue GivenBySetout(ItemValue asked) {
    if (asked.id == 0 || asked.count <= 0) {
        return ItemValue{};
    }
    return ItemValue{asked.id, std::min(asked.count, kCountCap)};
}

void PlanRefill(const Snapshot& snapshot, bool settle, RefillPlan& plan) {
    plan.lineCount = 0;
    for (std::uint32_t i = 0; i < kCarriedCount; ++i) {
        plan.carried[i] = GivenBySetout(snapshot.setout[i]);
    }
    if (!settle) {
        return;
    }
    plan.storage = snapshot.storage;

    // At most 80 ids: the table cannot fill up.
    BalanceTable balances;
    for (std::uint32_t i = 0; i < kCarriedCount; ++i) {
        if (plan.carried[i].id != 0) {
            balances.Add(plan.carried[i].id, -std::int64_t{plan.carried[i].count});
        }
        if (IsItem(snapshot.carried[i])) {
            balances.Add(snapshot.carried[i].id, snapshot.carried[i].count);
        }
    }

    // The first entry that holds an item settles its balance; past the cap the excess is
    // dropped, and a shortfall empties the entry and is given anyway.
    for (ItemValue& entry : plan.storage) {
        std::int64_t* balance = entry.id != 0 ? balances.Find(entry.id) : nullptr;
        if (balance == nullptr || *balance == 0) {
            continue;
        }
        FitInto(entry, entry.id, *balance);
        *balance = 0;  // a later entry with the same id is left alone
    }

    std::size_t nextFree = 0;
    for (const BalanceTable::Entry& left : balances.Entries()) {
        if (left.amount < 0) {
            plan.lines[plan.lineCount++] = PlanLine{left.id, left.amount};
        } else if (left.amount > 0) {
            nextFree = FindFree(plan.storage, nextFree);
            if (nextFree == plan.storage.size()) {
                continue;  // storage full: the surplus is dropped without a line
            }
            FitInto(plan.storage[nextFree++], left.id, left.amount);
            plan.lines[plan.lineCount++] = PlanLine{left.id, left.amount};
        }
    }
}

}  // namespace pantrix
