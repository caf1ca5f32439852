/*
 * Tells which save slot is being played by noting when each slot's counter last moved. Each look
 * follows two links to the save data, loads the counters and compares them with the previous look;
 * SwitchedSlot then judges only the noted times. The state is shared through g_watch, so a switch
 * can be seen only after at least two successful looks at the same save data.
 */
#include "host/slot_watch.h"

#include <array>
#include <chrono>

#include "game/memory_map.h"
#include "host/detect.h"
#include "host/host_addresses.h"
#include "platform/host_memory.h"
#include "platform/os.h"

namespace pantrix {
namespace {

using namespace host_map;

// The detection's own window.
constexpr auto kActiveWindow = std::chrono::milliseconds(2000);

// Where each load went last time it succeeded after a check: the anchor, the save data link and
// the three counters.
enum Place : std::size_t { kAnchor, kSaveDataLink, kFirstCounter, kPlaces = kFirstCounter + 3 };

// `counters` and `saveData` may be compared with a new look only while `haveReadings` is true. The
// times in `advancedAt` outlive a failed look and simply grow too old to count.
struct SlotWatch {
    std::array<Address, kPlaces> checked{};
    Address saveData = 0;  // where the readings were taken
    bool haveReadings = false;
    std::array<std::uint32_t, kSlotCount> counters{};
    std::array<std::optional<os::Clock::time_point>, kSlotCount> advancedAt{};
};

SlotWatch g_watch;

// A touched guard page would lose its guard bit, so an address is checked before its first load.
template <class Word>
std::optional<Word> LoadChecked(HostMemory& memory, Address address, Place place,
                                std::optional<Word> (HostMemory::*load)(Address)) {
    // A reference into g_watch, so the assignments below are remembered for the next look at this
    // place.
    Address& checked = g_watch.checked[place];
    if (address != checked && !memory.Readable(address, sizeof(Word))) {
        return std::nullopt;
    }
    checked = address;
    const std::optional<Word> word = (memory.*load)(address);
    if (!word) {
        // Forgetting the address makes the next look check it again before loading.
        checked = 0;
    }
    return word;
}

std::optional<Address> LoadLink(HostMemory& memory, Address address, Place place) {
    const std::optional<Address> link =
        LoadChecked<Address>(memory, address, place, &HostMemory::LoadPointer);
    // A null link loads without error but leads nowhere, so it counts as no link.
    return link && *link != 0 ? link : std::nullopt;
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
    // A failure partway leaves `counters` partly filled; the empty result tells the caller to
    // discard them.
    for (std::uint32_t slot = 0; slot < kSlotCount; ++slot) {
        const std::optional<std::uint32_t> counter = LoadChecked<std::uint32_t>(
            memory, *saveData + SlotCounterChain(slot)[1], static_cast<Place>(kFirstCounter + slot),
            &HostMemory::LoadU32);
        if (!counter) {
            return std::nullopt;
        }
        counters[slot] = *counter;
    }
    return saveData;
}

}  // namespace

void WatchSaveSlots() {
    std::array<std::uint32_t, kSlotCount> counters{};
    const std::optional<Address> saveData = ReadCounters(Memory(), counters);
    if (!saveData) {
        // The next successful look then only takes readings, instead of comparing across the gap.
        g_watch.haveReadings = false;
        return;
    }
    // Once the save data has moved, the old counters came from another block, and a difference
    // would not show play.
    if (g_watch.haveReadings && *saveData == g_watch.saveData) {
        std::optional<os::Clock::time_point> now;
        for (std::uint32_t slot = 0; slot < kSlotCount; ++slot) {
            if (CounterAdvanced(g_watch.counters[slot], counters[slot])) {
                // The clock is read at most once per look, so slots that advance together share
                // one time.
                now = now ? now : os::Now();
                g_watch.advancedAt[slot] = now;
            }
        }
    }
    g_watch.saveData = *saveData;
    g_watch.counters = counters;
    g_watch.haveReadings = true;
}

std::optional<std::uint32_t> SwitchedSlot(std::uint32_t cached) {
    const os::Clock::time_point now = os::Now();
    // The range test comes first, so a `cached` number outside the slots is simply not recent and
    // never indexes the array.
    const auto recent = [&](std::uint32_t slot) {
        return slot < kSlotCount && g_watch.advancedAt[slot] &&
               now - *g_watch.advancedAt[slot] <= kActiveWindow;
    };
    // The cached slot wins while it is recent. If it advanced 1500 ms ago and slot 1 500 ms ago,
    // there is no switch yet; 600 ms later, with no further advance, the cached slot is at 2100 ms
    // and slot 1 is returned.
    if (recent(cached)) {
        return std::nullopt;
    }
    for (std::uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (recent(slot)) {
            return slot;
        }
    }
    return std::nullopt;
}

void ResetSlotWatch() {
    // This also clears the checked addresses, so every link is checked again.
    g_watch = SlotWatch();
}

}  // namespace pantrix
