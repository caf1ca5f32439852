#pragma once

#include <cstdint>

#include "platform/host_memory.h"

namespace pantrix {

// Finds the save slot being played and fills g_hostAddresses; true once the player is in a
// playable stage. Takes at least 2000 ms.
bool DetectSaveSlot();

// Whether a slot's activity counter moved on between two readings; it wraps around, so the
// difference is read as a signed 32-bit number.
constexpr bool CounterAdvanced(std::uint32_t before, std::uint32_t after) {
    return static_cast<std::int32_t>(after - before) > 0;
}

// How the slot line goes out: to the loader's log, or through Report to the console too.
enum class SlotLine { Logged, Reported };

// Points g_hostAddresses at `slot`'s record and writes "[Pantrix] Loaded Save Slot <slot>"; false,
// with nothing changed, when the save data chain cannot be read.
bool UseSaveSlot(HostMemory& memory, std::uint32_t slot, SlotLine line = SlotLine::Logged);

// The player object present and a playable stage loaded; sets the stage id and position addresses
// as far as it gets.
bool PlayerInPlayableStage(HostMemory& memory);

}  // namespace pantrix
