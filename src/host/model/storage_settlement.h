// The one rule by which items go into and out of storage: the refill's plan settles its balances
// by it, and a take-back settles by it what the game's changes left over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/model/item_value.h"

namespace pantrix {

// Moves `amount` of item `id` into `entry` (a negative amount: out of it), as far as its count
// stays within 0..kCountCap; returns what did not fit. `entry` holds `id` or is free; an entry
// left with no items is emptied whole, so that no id stays behind without a count.
std::int64_t FitInto(ItemValue& entry, std::uint32_t id, std::int64_t amount);

// The first entry from `from` on that is free; storage.size() when none is.
std::size_t FindFree(std::span<const ItemValue> storage, std::size_t from);

// Moves `amount` of `id` into storage (negative: out of it) across every entry that holds it, then
// (putting in) across free entries; returns what did not fit.
std::int64_t SettleAcross(std::span<ItemValue> storage, std::uint32_t id, std::int64_t amount);

}  // namespace pantrix
