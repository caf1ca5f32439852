// What a refill will leave in each entry, worked out on a snapshot before anything is written. It
// writes nothing, so a read-only look at a setout can show the same outcome.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/memory_map.h"
#include "host/model/item_value.h"
#include "host/refill/refill_read.h"

namespace pantrix {

// A balance the storage pass could not settle in an entry that held its item: a new item that took
// a free entry (amount > 0), or an item storage does not hold (amount < 0).
struct PlanLine {
    std::uint32_t id;
    std::int64_t amount;
};

struct RefillPlan {
    // Each entry's final value, given once: an entry emptied and taken by another item in the same
    // refill is one change. `storage` is worked out (and meaningful) only when the refill settles.
    std::array<ItemValue, host_map::kCarriedCount> carried;
    std::array<ItemValue, host_map::kStorageCount> storage;
    std::size_t lineCount = 0;
    std::array<PlanLine, 2 * host_map::kCarriedCount> lines;
};

// What a setout entry gives the carried entry at its place: its id and count, capped at kCountCap,
// or nothing for an entry without an id or with fewer than one item.
ItemValue GivenBySetout(ItemValue asked);

// Carried entries take the setout's; with `settle`, storage takes back what was carried beyond the
// setout and gives what it asks for beyond that, each count within 0..9999. An entry that would
// keep an id with no items, or a count without an id, is planned empty.
void PlanRefill(const Snapshot& snapshot, bool settle, RefillPlan& plan);

}  // namespace pantrix
