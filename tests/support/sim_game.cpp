/*
 * Builds the chains of pointers that lead to the save data and the player inside one MemoryImage,
 * then lets tests poke and peek records by index. The constructor maps and links everything;
 * Install picks the slot that the setout, carried, storage and tail accessors use, which is slot 0
 * until then. The index arguments are not range-checked here.
 */
#include "sim_game.h"

#include <algorithm>
#include <cstring>

#include "host/save/host_addresses.h"

namespace sim_game {

using namespace pantrix::host_map;

namespace {
constexpr std::size_t kHolderSize = 0x1000;
// Runs 0x40 bytes past the pointer's offset, so that the 8-byte pointer stored there lies inside
// the mapping.
constexpr std::size_t kPlayerObjectSize = kStageRecordPointer + 0x40;
constexpr std::size_t kStageRecordSize = 0x200;
}  // namespace

SimGame::SimGame() {
    image_.Map(kModuleSlice, kModuleSliceSize);
    image_.Map(kSaveHolder, kHolderSize);
    image_.Map(kSaveData, kSlotCount * kSlotStride);
    image_.Map(kPlayerHolder, kHolderSize);
    image_.Map(kPlayerObject, kPlayerObjectSize);
    image_.Map(kStageRecord, kStageRecordSize);

    // Two chains: anchor, save holder, save data; and anchor, player holder, player object, stage
    // record. The ranges they are written into are mapped above.
    image_.PokePointer(kModuleBase + kSaveDataAnchor, kSaveHolder);
    image_.PokePointer(kSaveHolder + kSaveDataPointer, kSaveData);
    image_.PokePointer(kModuleBase + kPlayerAnchor, kPlayerHolder);
    SetPlayerObject(kPlayerObject);
    image_.PokePointer(kPlayerObject + kStageRecordPointer, kStageRecord);
    SetStage(100);
}

void SimGame::Install(std::uint32_t slot) {
    slot_ = slot;
    pantrix::UseMemory(image_);
    // These addresses are global, so the last SimGame installed is the one in use.
    auto& addresses = pantrix::g_hostAddresses;
    addresses.ModuleBase = kModuleBase;
    addresses.SaveSlot = slot;
    // Taken from kCarriedHead, not from the kCarriedItems offset that CarriedEntry counts from.
    addresses.CarriedItems = SlotRecord(slot) + kCarriedHead;
    addresses.Storage = SlotRecord(slot) + kStorage;
    addresses.Setouts = SlotRecord(slot) + kSetouts;
    addresses.LiveTail = SlotRecord(slot) + kLiveTail;
}

Address SimGame::SlotRecord(std::uint32_t slot) {
    // Slot 2 starts two strides past slot 0. The constructor maps kSlotCount strides, so a slot
    // must be below that count.
    return kSaveData + slot * kSlotStride;
}
Address SimGame::Setout(std::uint32_t n) const {
    return SlotRecord(slot_) + kSetouts + n * kSetoutStride;
}
Address SimGame::CarriedEntry(std::uint32_t i) const {
    return SlotRecord(slot_) + kCarriedItems + i * sizeof(ItemEntry);
}
Address SimGame::StorageEntry(std::uint32_t j) const {
    return SlotRecord(slot_) + kStorage + j * sizeof(ItemEntry);
}
Address SimGame::LiveTail() const {
    return SlotRecord(slot_) + kLiveTail;
}
Address SimGame::CounterAddress(std::uint32_t slot) {
    // Takes the slot as an argument, so counters of slots other than the installed one can be
    // moved too.
    return SlotRecord(slot) + kSlotCounter;
}

void SimGame::SetCounter(std::uint32_t slot, std::uint32_t value) {
    image_.PokeU32(CounterAddress(slot), value);
}

void SimGame::SetSetoutName(std::uint32_t n, std::string_view name) {
    // The whole zero-filled field is written, so a short name leaves nothing of a longer one
    // before it. A name that fills the field has no terminator, and a longer one is cut.
    char bytes[kSetoutNameSize] = {};
    std::memcpy(bytes, name.data(), std::min(name.size(), kSetoutNameSize));
    image_.Poke(Setout(n) + kSetoutName, bytes, sizeof bytes);
}

namespace {
void PokeItem(pantrix::MemoryImage& image, Address entry, Item item) {
    image.PokeU32(entry, item.id);
    // The sign survives the round trip: -1 is stored as 0xFFFFFFFF and PeekItem casts it back to
    // -1.
    image.PokeU32(entry + kItemCount, static_cast<std::uint32_t>(item.count));
}
Item PeekItem(const pantrix::MemoryImage& image, Address entry) {
    return Item{image.PeekU32(entry), static_cast<std::int32_t>(image.PeekU32(entry + kItemCount))};
}
}  // namespace

void SimGame::SetSetoutItem(std::uint32_t n, std::uint32_t i, Item item) {
    PokeItem(image_, Setout(n) + kSetoutItems + i * sizeof(ItemEntry), item);
}

void SimGame::SetSetoutTail(std::uint32_t n, const std::vector<std::uint8_t>& bytes) {
    // Unlike a name, a tail shorter than kTailSize leaves the remaining bytes as they were.
    image_.Poke(Setout(n) + kSetoutTail, bytes.data(), std::min(bytes.size(), kTailSize));
}

void SimGame::SetCarried(std::uint32_t i, Item item) {
    PokeItem(image_, CarriedEntry(i), item);
}
Item SimGame::Carried(std::uint32_t i) const {
    return PeekItem(image_, CarriedEntry(i));
}
void SimGame::SetStorage(std::uint32_t j, Item item) {
    PokeItem(image_, StorageEntry(j), item);
}
Item SimGame::Storage(std::uint32_t j) const {
    return PeekItem(image_, StorageEntry(j));
}

std::vector<Item> SimGame::AllCarried() const {
    std::vector<Item> items;
    // Empty entries are included, so an item's index in the result is its entry number.
    for (std::uint32_t i = 0; i < kCarriedCount; ++i) {
        items.push_back(Carried(i));
    }
    return items;
}

std::vector<Item> SimGame::AllStorage() const {
    std::vector<Item> items;
    for (std::uint32_t j = 0; j < kStorageCount; ++j) {
        items.push_back(Storage(j));
    }
    return items;
}

void SimGame::SetPlayerObject(Address object) {
    // Changes only the link: SetPosition and SetStage still write to the fixed kPlayerObject and
    // kStageRecord.
    image_.PokePointer(kPlayerHolder + kPlayerObjectPointer, object);
}

void SimGame::SetStage(std::uint32_t stageId) {
    image_.PokeU32(kStageRecord + kStageId, stageId);
}

void SimGame::SetPosition(float x, float y, float z) {
    image_.PokeF32(kPlayerObject + kPosition, x);
    image_.PokeF32(kPlayerObject + kPosition + 4, y);
    image_.PokeF32(kPlayerObject + kPosition + 8, z);
}

}  // namespace sim_game
