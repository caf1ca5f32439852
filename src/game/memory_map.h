// Every host address, chain, record layout, stride and count the plug-in touches. The offsets are
// those of host version "410918", the only version the version gate lets run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pantrix::host_map {

// --- Anchors: pointer variables inside the host executable's image ---------------------------

// Holds a pointer to a host object whose pointer at + 0xA8 is the start of SaveData.
inline constexpr std::uint64_t kSaveDataAnchor = 0x4F53580;
// Holds a pointer to a host object whose pointer at + 0x80 is the PlayerObject.
inline constexpr std::uint64_t kPlayerAnchor = 0x4F4BF70;

// --- SaveData: three slot records, one after another -------------------------------------------

inline constexpr std::uint64_t kSaveDataPointer = 0xA8;  // in the object the anchor points to
inline constexpr std::uint32_t kSlotCount = 3;
inline constexpr std::uint64_t kSlotStride = 0x27E9F0;

// Offsets inside a slot record.
inline constexpr std::uint64_t kSlotCounter = 0xA0;  // u32 the host advances while playing the slot
inline constexpr std::uint64_t kSetouts = 0x738;
inline constexpr std::uint64_t kCarriedHead = 0x38080;  // 8 bytes not touched, then the entries
inline constexpr std::uint64_t kCarriedHeadSize = 8;
inline constexpr std::uint64_t kStorage = 0x38A10;
inline constexpr std::uint64_t kLiveTail = 0xF45B8;

inline constexpr std::uint32_t kSetoutCount = 80;
// Whether a number names one of the host's setouts (0 to 79).
constexpr bool IsSetoutNumber(std::int64_t number) {
    return number >= 0 && number < kSetoutCount;
}
inline constexpr std::uint32_t kCarriedCount = 40;
inline constexpr std::uint32_t kStorageCount = 400;
inline constexpr std::size_t kSetoutNameSize = 40;
inline constexpr std::size_t kTailSize = 896;

// The 16-byte item record of carried items, storage and setouts.
struct ItemEntry {
    std::uint32_t id;            // 0x0  compared only for equality
    std::int32_t count;          // 0x4  signed arithmetic in the refill
    std::uint8_t notTouched[8];  // 0x8
};
static_assert(sizeof(ItemEntry) == 0x10);
static_assert(offsetof(ItemEntry, id) == 0x0);
static_assert(offsetof(ItemEntry, count) == 0x4);
static_assert(offsetof(ItemEntry, notTouched) == 0x8);

// One of the 80 setouts of a slot record.
struct SetoutRecord {
    std::uint8_t notTouched0[8];     // 0x000
    char name[kSetoutNameSize];      // 0x008  zero-ended; empty marks an unused setout
    ItemEntry items[kCarriedCount];  // 0x030  same order as the carried items
    std::uint8_t notTouched1[312];   // 0x2B0
    std::uint8_t tail[kTailSize];    // 0x3E8  copied whole into the live tail
};
static_assert(sizeof(SetoutRecord) == 0x768);
static_assert(offsetof(SetoutRecord, name) == 0x8);
static_assert(offsetof(SetoutRecord, items) == 0x30);
static_assert(offsetof(SetoutRecord, notTouched1) == 0x2B0);
static_assert(offsetof(SetoutRecord, tail) == 0x3E8);

inline constexpr std::uint64_t kSetoutStride = sizeof(SetoutRecord);
inline constexpr std::uint64_t kSetoutName = offsetof(SetoutRecord, name);
inline constexpr std::uint64_t kSetoutItems = offsetof(SetoutRecord, items);
inline constexpr std::uint64_t kSetoutTail = offsetof(SetoutRecord, tail);
inline constexpr std::uint64_t kItemCount = offsetof(ItemEntry, count);

// The parts of a setout record Pantrix never touches: its first 8 bytes and bytes 688 to 999.
inline constexpr std::uint64_t kSetoutHead = offsetof(SetoutRecord, notTouched0);
inline constexpr std::size_t kSetoutHeadSize = sizeof(SetoutRecord::notTouched0);
inline constexpr std::uint64_t kSetoutMiddle = offsetof(SetoutRecord, notTouched1);
inline constexpr std::size_t kSetoutMiddleSize = sizeof(SetoutRecord::notTouched1);
inline constexpr std::size_t kSetoutItemsSize = sizeof(SetoutRecord::items);
// The longest name the name field holds with its zero byte.
inline constexpr std::size_t kSetoutNameMax = kSetoutNameSize - 1;
static_assert(kSetoutHead == 0 && kSetoutHeadSize == 8);
static_assert(kSetoutMiddle == 688 && kSetoutMiddle + kSetoutMiddleSize == 1000);
static_assert(kSetoutItems + kSetoutItemsSize == kSetoutMiddle);
static_assert(kSetoutName + kSetoutNameSize == kSetoutItems);
// A setout record is written in aligned 8-byte words: its name, its entries' ids and counts and its
// trailing block each start on one.
static_assert(kSetouts % 8 == 0 && kSetoutStride % 8 == 0 && kSlotStride % 8 == 0);
static_assert(kSetoutName % 8 == 0 && kSetoutNameSize % 8 == 0 && kSetoutItems % 8 == 0 &&
              kSetoutTail % 8 == 0);

inline constexpr std::uint64_t kCarriedItems = kCarriedHead + kCarriedHeadSize;
inline constexpr std::size_t kCarriedBytes = kCarriedCount * sizeof(ItemEntry);
inline constexpr std::size_t kStorageBytes = kStorageCount * sizeof(ItemEntry);
inline constexpr std::size_t kSetoutsBytes = kSetoutCount * kSetoutStride;

// The slot record's fields follow one another without overlap, inside one stride.
static_assert(kSlotCounter + 4 <= kSetouts);
static_assert(kSetouts + kSetoutsBytes <= kCarriedHead,
              "setout 79's trailing block ends before the carried items");
static_assert(kCarriedItems + kCarriedBytes <= kStorage);
static_assert(kStorageBytes == 0x1900);
static_assert(kStorage + kStorageBytes <= kLiveTail);
static_assert(kLiveTail + kTailSize <= kSlotStride);
static_assert(kTailSize % 16 == 0, "the trailing block is copied in 16-byte moves");

// --- PlayerObject ------------------------------------------------------------------------------

inline constexpr std::uint64_t kPlayerObjectPointer = 0x80;   // in the object the anchor points to
inline constexpr std::uint64_t kStageRecordPointer = 0xEEC0;  // in the PlayerObject
inline constexpr std::uint64_t kStageId = 0x118;              // u32 in the stage record
inline constexpr std::uint64_t kPosition = 0x160;             // three f32 x, y, z

inline constexpr std::uint32_t kFirstPlayableStage = 100;
inline constexpr std::uint32_t kLastPlayableStage = 900;
inline constexpr std::uint32_t kFirstCampStage = 101;  // the supply point rule's stages
inline constexpr std::uint32_t kLastCampStage = 199;

// --- Chains (offsets for ResolveChain) ---------------------------------------------------------

// From the PlayerAnchor: the readiness word is the low half of the PlayerObject pointer itself.
inline constexpr std::array<std::uint64_t, 1> kReadinessChain{kPlayerObjectPointer};
inline constexpr std::array<std::uint64_t, 3> kStageIdChain{kPlayerObjectPointer,
                                                            kStageRecordPointer, kStageId};
inline constexpr std::array<std::uint64_t, 2> kPositionChain{kPlayerObjectPointer, kPosition};

// From the SaveDataAnchor. Slot offsets are 32-bit values, added zero-extended.
constexpr std::array<std::uint64_t, 2> SlotRecordChain(std::uint32_t slot) {
    return {kSaveDataPointer, std::uint64_t{static_cast<std::uint32_t>(slot * kSlotStride)}};
}
constexpr std::array<std::uint64_t, 2> SlotCounterChain(std::uint32_t slot) {
    return {kSaveDataPointer,
            std::uint64_t{static_cast<std::uint32_t>(kSlotCounter + slot * kSlotStride)}};
}
static_assert(SlotRecordChain(2)[1] == 2 * 0x27E9F0);
static_assert(SlotCounterChain(1)[1] == 0xA0 + 0x27E9F0);

}  // namespace pantrix::host_map
