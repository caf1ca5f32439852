/*
 * Settles signed amounts into item entries: SettleAcross hands what is left from entry to entry
 * through FitInto until nothing remains or no entry fits.
 */
#include "host/model/storage_settlement.h"

#include <algorithm>

namespace pantrix {

std::int64_t FitInto(ItemValue& entry, std::uint32_t id, std::int64_t amount) {
    const std::int64_t held = IsFree(entry) ? 0 : entry.count;
    const std::int64_t wanted = held + amount;
    // Holding 9990 and adding 20 keeps 9999 and returns 11; holding 3 and taking 5 empties the
    // entry and returns -2.
    const std::int64_t now = std::clamp<std::int64_t>(wanted, 0, kCountCap);
    entry = now == 0 ? ItemValue{} : ItemValue{id, static_cast<std::int32_t>(now)};
    return wanted - now;
}

std::size_t FindFree(std::span<const ItemValue> storage, std::size_t from) {
    while (from < storage.size() && !IsFree(storage[from])) {
        ++from;
    }
    return from;
}

std::int64_t SettleAcross(std::span<ItemValue> storage, std::uint32_t id, std::int64_t amount) {
    for (std::size_t j = 0; j < storage.size() && amount != 0; ++j) {
        if (storage[j].id == id && !IsFree(storage[j])) {
            amount = FitInto(storage[j], id, amount);
        }
    }
    // A negative rest skips this loop, as free entries have nothing to give.
    for (std::size_t j = FindFree(storage, 0); j < storage.size() && amount > 0;
         j = FindFree(storage, j + 1)) {
        amount = FitInto(storage[j], id, amount);
    }
    return amount;
}

}  // namespace pantrix
