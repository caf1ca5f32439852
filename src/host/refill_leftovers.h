// What the game's changes leave standing of a stopped run's own changes, per item, and its
// settlement in storage. An amount is what the run made of an item that is still there: positive,
// items it added that stay; negative, items it took that are still missing.
#pragma once

#include "host/balance_table.h"
#include "host/item_value.h"
#include "platform/host_memory.h"

namespace pantrix {

// Adds what a change of one entry made: what it left there, less what was there before. False
// when the table is full.
bool AddMade(BalanceTable& made, ItemValue before, ItemValue written);

// Settles `made` in the storage at `storage` by the storage rule: takes out of storage what the
// run added, puts back what it took, each entry by compare-and-exchange against what was read just
// before. The amounts go down by what storage took; what finds no room or no items stays. False
// when storage could not be read or written, or kept changing: the caller tries again later.
bool SettleMade(HostMemory& memory, Address storage, BalanceTable& made);

}  // namespace pantrix
