// What the game's changes leave standing of a stopped run's own changes, per item, and its
// settlement. An amount is what the run made of an item that is still there: positive, items it
// added that stay; negative, items it took that are still missing.
#pragma once

#include <cstdint>
#include <span>

#include "host/model/balance_table.h"
#include "host/model/item_value.h"
#include "platform/host_memory.h"

namespace pantrix {

// Adds what a change of one entry made: what it left there, less what was there before. False
// when the table is full.
bool AddMade(BalanceTable& made, ItemValue before, ItemValue written);

// How a settlement stores an entry: a compare-and-exchange of its 8-byte word, which the caller
// may refuse (Failed) or look at again.
using StoreEntry = ExchangeResult<std::uint64_t> (*)(HostMemory& memory, Address address,
                                                     std::uint64_t expected, std::uint64_t desired);

// Settles `made` in the entries at `entries` that hold its items, in their order, each entry by
// `store` against what was read just before; only the items the run added (positive amounts) when
// `addedOnly`. An entry never takes an item it does not hold. The amounts go down by what the
// entries took; what finds no room or no items stays. False when an entry could not be read or
// written, or kept changing: the caller tries again later.
bool SettleInEntries(HostMemory& memory, std::span<const Address> entries, BalanceTable& made,
                     bool addedOnly, StoreEntry store);

// Settles `made` in the storage at `storage` by the storage rule: takes out of storage what the
// run added, puts back what it took, each entry by `store` against what was read just before. The
// amounts go down by what storage took; what finds no room or no items stays. False when storage
// could not be read or written, or kept changing: the caller tries again later.
bool SettleMade(HostMemory& memory, Address storage, BalanceTable& made, StoreEntry store);

}  // namespace pantrix
