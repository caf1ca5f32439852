// A whole simulated game on a MemoryImage, laid out at the real offsets: both anchors in the
// module's image, SaveData with three slot records, a PlayerObject with its stage record and
// position. For tests of any area that need host memory (detection, refill, console commands).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/memory_map.h"
#include "platform/host_memory.h"
#include "platform/memory_image.h"

namespace sim_game {

using pantrix::Address;

// Addresses that look like real 64-bit ones. The module slice covers both anchors.
inline constexpr Address kModuleBase = 0x140000000;
inline constexpr Address kModuleSlice = kModuleBase + 0x4F4B000;
inline constexpr std::size_t kModuleSliceSize = 0x9000;
inline constexpr Address kSaveHolder = 0x1D2'0000'1000;    // the SaveDataAnchor's object
inline constexpr Address kSaveData = 0x1D2'1000'0000;      // slot record 0
inline constexpr Address kPlayerHolder = 0x1D2'0800'0000;  // the PlayerAnchor's object
inline constexpr Address kPlayerObject = 0x1D2'0900'0040;
inline constexpr Address kStageRecord = 0x1D2'0A00'0000;

struct Item {
    std::uint32_t id = 0;
    std::int32_t count = 0;
    friend bool operator==(const Item&, const Item&) = default;
};

class SimGame {
  public:
    // Everything mapped and linked, all counters 0, player in stage 100 at (0, 0, 0).
    SimGame();

    pantrix::MemoryImage& Image() { return image_; }

    // Makes the plug-in work on this game: UseMemory(Image()), and g_hostAddresses as a
    // successful detection of `slot` leaves them (ModuleBase included). Later accessors use it.
    void Install(std::uint32_t slot);
    std::uint32_t Slot() const { return slot_; }

    static Address SlotRecord(std::uint32_t slot);
    Address Setout(std::uint32_t n) const;  // of the installed slot
    Address CarriedEntry(std::uint32_t i) const;
    Address StorageEntry(std::uint32_t j) const;
    Address LiveTail() const;

    static Address CounterAddress(std::uint32_t slot);
    void SetCounter(std::uint32_t slot, std::uint32_t value);

    void SetSetoutName(std::uint32_t n, std::string_view name);  // at most 40 bytes
    void SetSetoutItem(std::uint32_t n, std::uint32_t i, Item item);
    void SetSetoutTail(std::uint32_t n, const std::vector<std::uint8_t>& bytes);  // 896 bytes
    void SetCarried(std::uint32_t i, Item item);
    Item Carried(std::uint32_t i) const;
    void SetStorage(std::uint32_t j, Item item);
    Item Storage(std::uint32_t j) const;
    std::vector<Item> AllCarried() const;
    std::vector<Item> AllStorage() const;

    // The player object the PlayerAnchor's object points to; 0 makes the link null.
    void SetPlayerObject(Address object);
    void SetStage(std::uint32_t stageId);
    void SetPosition(float x, float y, float z);

  private:
    pantrix::MemoryImage image_;
    std::uint32_t slot_ = 0;
};

}  // namespace sim_game
