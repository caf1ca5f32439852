#include "host/save/slot_watch.h"

#include <array>
#include <optional>

#include "game/memory_map.h"
#include "host/save/checked_loads.h"
#include "host/save/detect.h"
#include "host/save/host_addresses.h"
#include "platform/host_memory.h"

namespace pantrix {
namespace {

using namespace host_map;

// Where each load went last time it succeeded after a check: the anchor, the save data link, the
// three counters, the player anchor and the player object link.
enum Place : std::size_t {
    kAnchor,
    kSaveDataLink,
    kFirstCounter,
    kPlayerHolderLink = kFirstCounter + 3,
    kPlayerObjectLink,
    kPlaces
};

struct SlotWatch {
    std::array<Address, kPlaces> checked{};
    Address saveData = 0;  // where the readings were taken
    bool haveReadings = false;
    std::array<std::uint32_t, kSlotCount> counters{};
    // Looks are numbered from 1; a slot's entry is the look that last saw its counter advance, 0
    // while none has. The order of the looks is all that matters, so no clock is read.
    std::uint64_t looks = 0;
    std::array<std::uint64_t, kSlotCount> advancedAt{};
    bool playerAtLastLook = false;
    // Start-up's detection saw the save in play advance with the player in a playable stage.
    bool known = true;
};

SlotWatch g_watch;

std::optional<Address> LoadLink(HostMemory& memory, Address address, Place place) {
    return LoadCheckedLink(memory, address, g_watch.checked[place]);
}

// The save data's start and the three counters there, or nothing (no save loaded yet).
std::optional<Address> ReadCounters(HostMemory& memory,
                                    std::array<std::uint32_t, kSlotCount>& counters) {
    const std::optional<Address> holder =
        LoadLink(memory, g_hostAddresses.ModuleBase + kSaveDataAnchor, kAnchor);
    const std::optional<Address> saveData =
        holder ? LoadLink(memory, *holder + kSaveDataPointer, kSaveDataLink) : std::nullopt;
    if (!saveData) {
        return std::nullopt;
    }
    for (std::uint32_t slot = 0; slot < kSlotCount; ++slot) {
        const std::optional<std::uint32_t> counter =
            LoadChecked<std::uint32_t>(memory, *saveData + SlotCounterChain(slot)[1],
                                       g_watch.checked[kFirstCounter + slot], &HostMemory::LoadU32);
        if (!counter) {
            return std::nullopt;
        }
        counters[slot] = *counter;
    }
    return saveData;
}

// The player object's link, as the detection's readiness test reads it.
bool PlayerPresent(HostMemory& memory) {
    const std::optional<Address> holder =
        LoadLink(memory, g_hostAddresses.ModuleBase + kPlayerAnchor, kPlayerHolderLink);
    return holder &&
           LoadLink(memory, *holder + kPlayerObjectPointer, kPlayerObjectLink).has_value();
}

}  // namespace

void WatchSaveSlots() {
    HostMemory& memory = Memory();
    const bool player = PlayerPresent(memory);
    const bool playerThroughout = player && g_watch.playerAtLastLook;
    g_watch.playerAtLastLook = player;
    if (!player) {
        g_watch.known = false;
    }
    std::array<std::uint32_t, kSlotCount> counters{};
    const std::optional<Address> saveData = ReadCounters(memory, counters);
    if (!saveData) {
        g_watch.haveReadings = false;
        return;
    }
    ++g_watch.looks;
    // A counter that moved while the player object was away says nothing of the save in play.
    if (g_watch.haveReadings && *saveData == g_watch.saveData && playerThroughout) {
        for (std::uint32_t slot = 0; slot < kSlotCount; ++slot) {
            if (CounterAdvanced(g_watch.counters[slot], counters[slot])) {
                g_watch.advancedAt[slot] = g_watch.looks;
                g_watch.known = true;
            }
        }
    }
    g_watch.saveData = *saveData;
    g_watch.counters = counters;
    g_watch.haveReadings = true;
}

bool PlayerObjectPresent() {
    return PlayerPresent(Memory());
}

bool SaveInPlayKnown() {
    return g_watch.known;
}

std::uint32_t SlotInPlay(std::uint32_t cached) {
    // The cached slot keeps its place against a slot that advanced at the same look: a switch is
    // only another counter moving on after the cached one stopped.
    std::uint32_t inPlay = cached;
    std::uint64_t latest = cached < kSlotCount ? g_watch.advancedAt[cached] : 0;
    for (std::uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (g_watch.advancedAt[slot] > latest) {
            inPlay = slot;
            latest = g_watch.advancedAt[slot];
        }
    }
    return inPlay;
}

void ResetSlotWatch() {
    g_watch = SlotWatch();
}

}  // namespace pantrix
