// The host's data at the real offsets: an image array that holds the two anchors, heap regions
// behind them, and three slot records filled for the demo.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "game/memory_map.h"
#include "reply.h"
#include "world.h"

namespace hostsim {

World g_world;
std::atomic<bool> g_stopping{false};
std::uint32_t g_codePageAtStart = 0;

namespace {

namespace map = pantrix::host_map;
using nlohmann::json;

// Zero-initialised data inside the image: the two anchor variables at module base + their offsets
// fall into it (checked at start, since the linker decides where it lands).
constexpr std::size_t kImageDataSize = 0x5000000;
alignas(4096) unsigned char g_imageData[kImageDataSize];

constexpr std::size_t kPlayerObjectSize = 0x10000;  // the stage link sits at + 0xEEC0
constexpr std::size_t kSmallObjectSize = 0x1000;
// Gives the region a zeroed, committed block, or returns false after four attempts. A block at an
// address such as 0x200000000, whose low 32 bits are zero, is passed over but stays reserved, so
// the next attempt cannot get the same address again.
bool Allocate(Region& region, std::size_t size) {
    // The readiness test reads only the low half of the player object pointer: keep it non-zero.
    for (int attempt = 0; attempt < 4; ++attempt) {
        void* block = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (block == nullptr) {
            return false;
        }
        if ((AddressOf(block) & 0xFFFFFFFFu) != 0) {
            region.base = static_cast<unsigned char*>(block);
            region.size = size;
            return true;
        }
    }
    return false;
}

// The demo's items; the other saves hold other ids (`shift` more).
ItemList Items(std::initializer_list<std::pair<std::uint32_t, std::int32_t>> entries,
               std::uint32_t shift) {
    ItemList list;
    for (const auto& [id, count] : entries) {
        // Id 0 marks a gap and stays a default Item. Adding the shift would turn the gap into an
        // item, id 100 in slot 0.
        list.items.push_back(id == 0 ? Item{} : Item{id + shift, count, std::nullopt});
    }
    return list;
}

struct DemoSetout {
    const char* name;
    ItemList items;
};

// Slot records for the demo: four named setouts, a few carried items and some storage in each,
// so that whichever slot is played has something to refill from. Slot 1, which the game starts
// on, holds the demo items; slots 0 and 2 hold other ids, other setout names ("Potions
// 0", "Hunt 2", ...) and other trailing blocks, so that a refill of the wrong save shows.
void FillDemoSlot(std::uint32_t slot) {
    // Slot 1 gets other 0 and shift 0, slot 0 gets 1 and 100, slot 2 gets 3 and 300, so item 4 is
    // stored as 4, 104 or 304.
    const std::uint32_t other = slot == kInitialSlot ? 0 : slot + 1;
    const std::uint32_t shift = 100 * other;
    const std::string suffix = other == 0 ? "" : " " + std::to_string(slot);
    const DemoSetout setouts[] = {
        {"Potions", Items({{1, 10}, {2, 5}, {3, 3}}, shift)},
        {"Hunt", Items({{1, 5}, {4, 20}, {5, 2}, {0, 0}, {6, 1}}, shift)},
        {"Traps", Items({{7, 2}, {8, 2}, {9, 10}}, shift)},
        {"Ammo", Items({{10, 99}, {11, 99}, {12, 50}}, shift)},
    };
    for (std::uint32_t n = 0; n < std::size(setouts); ++n) {
        WriteName(slot, n, setouts[n].name + suffix);
        WriteItems(Setout(slot, n) + map::kSetoutItems, map::kCarriedCount, setouts[n].items);
        // The fill byte tells both setout and slot: setout 1 of slot 2 gets 0x10 + 1 + 0x60 =
        // 0x71. The four setouts stay within one step of 0x20, so no two slots share a value.
        std::memset(Setout(slot, n) + map::kSetoutTail, static_cast<int>(0x10 + n + 0x20 * other),
                    map::kTailSize);
    }
    WriteItems(CarriedEntries(slot), map::kCarriedCount, Items({{1, 4}, {13, 1}}, shift));
    WriteItems(StorageEntries(slot), map::kStorageCount,
               Items({{1, 50}, {2, 20}, {3, 9998}, {4, 5}, {9, 30}, {10, 400}, {11, 12}}, shift));
}

}  // namespace

// Valid once BuildWorld has set moduleBase and checked that the anchors lie inside g_imageData.
unsigned char* AnchorAt(std::uint64_t offset) {
    return reinterpret_cast<unsigned char*>(g_world.moduleBase + offset);
}

// No range check here: the slot must be below kSlotCount and the save data allocated. The setout,
// carried and storage addresses below build on this one and inherit both conditions.
unsigned char* SlotRecord(std::uint32_t slot) {
    return g_world.saveData.base + slot * map::kSlotStride;
}
unsigned char* Setout(std::uint32_t slot, std::uint32_t setout) {
    return SlotRecord(slot) + map::kSetouts + setout * map::kSetoutStride;
}
unsigned char* CarriedEntries(std::uint32_t slot) {
    return SlotRecord(slot) + map::kCarriedItems;
}
unsigned char* StorageEntries(std::uint32_t slot) {
    return SlotRecord(slot) + map::kStorage;
}

// Entries are 16 bytes: id at 0, count at 4, an extra 64-bit word at 8. The capacity limits just
// the clearing, so the caller must make sure that list.first plus the number of items fits.
void WriteItems(unsigned char* entries, std::size_t capacity, const ItemList& list) {
    if (list.clearRest) {
        for (std::size_t i = 0; i < capacity; ++i) {
            // Zeroes id and count in one store and leaves the extra word as it was. Clearing comes
            // before writing, or it would wipe the new items.
            Store64(entries + i * 16, 0);
        }
    }
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        unsigned char* entry = entries + (list.first + i) * 16;
        const Item& item = list.items[i];
        Store32(entry, item.id);
        Store32(entry + 4, static_cast<std::uint32_t>(item.count));
        // Without a given extra word the entry keeps the one it had.
        if (item.extra) {
            Store64(entry + 8, *item.extra);
        }
    }
}

// Each entry becomes [id, count, extra]. Empty entries are kept too, so a position in the array is
// the entry's index in memory.
json ReadItems(const unsigned char* entries, std::size_t count) {
    json items = json::array();
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* entry = entries + i * 16;
        items.push_back(json::array({Load<std::uint32_t>(entry), Load<std::int32_t>(entry + 4),
                                     Load<std::uint64_t>(entry + 8)}));
    }
    return items;
}

// The whole field is zeroed first so that a shorter name leaves nothing of a longer one behind.
// The name must not exceed kSetoutNameSize; one of exactly that size has no terminating zero,
// which ReadName allows for.
void WriteName(std::uint32_t slot, std::uint32_t setout, const std::string& name) {
    unsigned char* field = Setout(slot, setout) + map::kSetoutName;
    std::memset(field, 0, map::kSetoutNameSize);
    std::memcpy(field, name.data(), name.size());
}

std::string ReadName(const unsigned char* field) {
    std::size_t length = 0;
    // The length is tested before the byte, so a full field is not read past its end.
    while (length < map::kSetoutNameSize && field[length] != 0) {
        ++length;
    }
    return std::string(reinterpret_cast<const char*>(field), length);
}

// Call it again after playerPresent or the player's state changes. A player region that is dead
// but not freed keeps its pointer.
void LinkPlayer() {
    Store64(g_world.playerHolder.base + map::kPlayerObjectPointer,
            g_world.playerPresent && g_world.player.state != Region::State::Freed
                ? AddressOf(g_world.player.base)
                : 0);
}

// Indexed by slot number. It reads the records directly, so the save data must be readable.
json Counters() {
    json counters = json::array();
    for (std::uint32_t slot = 0; slot < map::kSlotCount; ++slot) {
        counters.push_back(Load<std::uint32_t>(SlotRecord(slot) + map::kSlotCounter));
    }
    return counters;
}

std::string RecordHash(std::uint32_t slot) {
    const unsigned char* record = SlotRecord(slot);
    std::uint64_t hash = 0xCBF29CE484222325;
    for (std::size_t at = 0; at < map::kSlotStride; ++at) {
        // The counter's four bytes are left out of the hash altogether, so two hashes of a slot
        // match even if the game thread counted in between.
        if (at < map::kSlotCounter || at >= map::kSlotCounter + 4) {
            hash = (hash ^ record[at]) * 0x100000001B3;
        }
    }
    // Sixteen hex digits and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string Refused(const Region& region) {
    return ErrorReply(std::string(region.name) + " is not accessible");
}

// Takes no lock, as main calls it before starting the game thread and the loader. moduleBase has
// to be set first because AnchorAt adds to it.
std::optional<std::string> BuildWorld() {
    g_world.moduleBase = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
    const std::uintptr_t dataStart = AddressOf(g_imageData);
    for (const std::uint64_t offset : {map::kSaveDataAnchor, map::kPlayerAnchor}) {
        const std::uintptr_t anchor = g_world.moduleBase + offset;
        // The full 8 bytes of the pointer must fit, since the stores below write through these
        // addresses.
        if (anchor < dataStart || anchor + 8 > dataStart + kImageDataSize) {
            return "anchor at module base + " + std::to_string(offset) +
                   " is outside the image data";
        }
    }
    if (!Allocate(g_world.saveObject, kSmallObjectSize) ||
        !Allocate(g_world.saveData, map::kSlotCount * map::kSlotStride) ||
        !Allocate(g_world.playerHolder, kSmallObjectSize) ||
        !Allocate(g_world.player, kPlayerObjectSize) ||
        !Allocate(g_world.stageRecord, kSmallObjectSize)) {
        return std::string("out of memory");
    }
    // The save data is reached in two steps, from the anchor to the save object and from there to
    // the data. The player chain runs from its anchor through the holder and the player object to
    // the stage record.
    Store64(AnchorAt(map::kSaveDataAnchor), AddressOf(g_world.saveObject.base));
    Store64(g_world.saveObject.base + map::kSaveDataPointer, AddressOf(g_world.saveData.base));
    Store64(AnchorAt(map::kPlayerAnchor), AddressOf(g_world.playerHolder.base));
    LinkPlayer();
    Store64(g_world.player.base + map::kStageRecordPointer, AddressOf(g_world.stageRecord.base));
    Store32(g_world.stageRecord.base + map::kStageId, 105);
    const float position[3] = {1250.0f, 35.5f, -800.0f};  // near stg105Camp's first point
    std::memcpy(g_world.player.base + map::kPosition, position, sizeof position);
    for (std::uint32_t slot = 0; slot < map::kSlotCount; ++slot) {
        FillDemoSlot(slot);
        // Slots 0, 1 and 2 start at 1000, 2000 and 3000, which keeps their counters easy to tell
        // apart.
        Store32(SlotRecord(slot) + map::kSlotCounter, 1000 * (slot + 1));
    }
    return std::nullopt;
}

void GameThread() {
    while (!g_stopping.load()) {
        {
            std::lock_guard<std::mutex> lock(g_world.mutex);
            // The counter stands still while no slot is active or the save data is not writable; a
            // store to a read-only page would fault.
            if (g_world.activeSlot && g_world.saveData.writable()) {
                unsigned char* counter = SlotRecord(*g_world.activeSlot) + map::kSlotCounter;
                Store32(counter, Load<std::uint32_t>(counter) + 1);
            }
        }
        // Sleeps outside the lock so that other threads can take it. A stop request is noticed
        // after the current sleep, so joining this thread can take about 100 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace hostsim
