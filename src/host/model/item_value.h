// An item entry's id and count, and the one 8-byte word they make in host memory.
#pragma once

#include <cstdint>

namespace pantrix {

struct ItemValue {
    std::uint32_t id = 0;
    std::int32_t count = 0;
    friend bool operator==(const ItemValue&, const ItemValue&) = default;
};

// No count the plug-in writes goes above this, nor below 0.
inline constexpr std::int32_t kCountCap = 9999;

// Id in the low half (little-endian), so that one aligned 8-byte access moves the pair whole.
constexpr std::uint64_t PackEntry(ItemValue item) {
    return std::uint64_t{item.id} | (std::uint64_t{static_cast<std::uint32_t>(item.count)} << 32);
}
constexpr ItemValue UnpackEntry(std::uint64_t word) {
    return ItemValue{static_cast<std::uint32_t>(word),
                     static_cast<std::int32_t>(static_cast<std::uint32_t>(word >> 32))};
}

// Whether the entry holds nothing a player could use: an empty entry, or one left at no items.
constexpr bool IsFree(ItemValue item) {
    return item.count == 0;
}

// Whether the entry counts as an item of its id: an id without items, or items without an id, do
// not.
constexpr bool IsItem(ItemValue item) {
    return item.id != 0 && item.count != 0;
}

}  // namespace pantrix
