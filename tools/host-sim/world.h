// The simulated game's data and the one lock every thread of the host takes before touching it:
// the regions the plug-in follows from the image's anchors, the slot records inside the save data,
// and the game thread that advances the active slot's counter.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "command.h"

namespace hostsim {

inline constexpr std::uint32_t kInitialSlot = 1;

// A block of host heap. Once freed or made unreadable the host itself stops touching it, as a
// game would after tearing the data down.
struct Region {
    const char* name = "";
    unsigned char* base = nullptr;
    std::size_t size = 0;
    enum class State { ReadWrite, ReadOnly, Dead, Freed, Decommitted } state = State::ReadWrite;

    bool readable() const { return state == State::ReadWrite || state == State::ReadOnly; }
    bool writable() const { return state == State::ReadWrite; }
};

// Everything below is guarded by `mutex`: the command, game, flipping and item-writing threads
// all take it, so each sees a region's protection as it really is.
struct World {
    std::mutex mutex;
    std::uintptr_t moduleBase = 0;
    Region saveObject{"save anchor object"};
    Region saveData{"save data"};
    Region playerHolder{"player anchor object"};
    Region player{"player object"};
    Region stageRecord{"stage record"};
    std::optional<std::uint32_t> activeSlot = kInitialSlot;
    std::uint32_t dataSlot = kInitialSlot;  // the slot that data commands work on
    bool playerPresent = true;
    unsigned char* deadStoragePage = nullptr;  // set while a storage page is no-access
};

extern World g_world;
extern std::atomic<bool> g_stopping;  // ends the game thread
// The console output code page before the loader ran; set once at start, before any thread.
extern std::uint32_t g_codePageAtStart;

template <class T>
T Load(const unsigned char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Single stores of the host's widths: the plug-in reads the same words from its own thread.
inline void Store32(unsigned char* at, std::uint32_t value) {
    *reinterpret_cast<volatile std::uint32_t*>(at) = value;
}
inline void Store64(unsigned char* at, std::uint64_t value) {
    *reinterpret_cast<volatile std::uint64_t*>(at) = value;
}

inline std::uint64_t AddressOf(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

unsigned char* AnchorAt(std::uint64_t offset);
unsigned char* SlotRecord(std::uint32_t slot);
unsigned char* Setout(std::uint32_t slot, std::uint32_t setout);
unsigned char* CarriedEntries(std::uint32_t slot);
unsigned char* StorageEntries(std::uint32_t slot);

void WriteItems(unsigned char* entries, std::size_t capacity, const ItemList& list);
nlohmann::json ReadItems(const unsigned char* entries, std::size_t count);
void WriteName(std::uint32_t slot, std::uint32_t setout, const std::string& name);
std::string ReadName(const unsigned char* field);
nlohmann::json Counters();
// A 64-bit FNV-1a hash, in hex, of slot record `slot` but its activity counter, which the game
// moves on while the slot is played.
std::string RecordHash(std::uint32_t slot);

// Points the player anchor object at the player object, or at nothing while it is absent or freed.
void LinkPlayer();

// The reply for a command that needs a region the host no longer touches.
std::string Refused(const Region& region);

// Lays out the anchors, regions and demo slots; the reason when it cannot.
std::optional<std::string> BuildWorld();

// Advances the active slot's counter every 100 ms until g_stopping, as the game does while a slot
// is played.
void GameThread();

}  // namespace hostsim
