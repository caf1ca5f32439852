// How a freshly built loader::LOG object is recognised before any text goes into it (where its
// parts sit: log_object_offsets.h). A wrong guess would write over the loader's memory, so an
// object that fits no known layout is left alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/log_object_offsets.h"

namespace pantrix {

// Written over the storage before the constructor runs; what it leaves untouched shows where the
// object ends.
inline constexpr unsigned char kLogObjectFill = 0xA5;

// Reads a 32-bit value at an address outside the object; nullopt when it is not readable.
using ReadInt32 = std::optional<std::int32_t> (*)(std::uint64_t address);

// The layout that a freshly constructed object fits, or nullopt when it fits neither: the level at
// its place, the fill intact from the object's end to the end of the storage, and a virtual base
// table behind the stream part that leads to basic_ios.
std::optional<LogObjectLayout> RecognizeLogObject(
    std::span<const unsigned char, kLogObjectStorage> storage, std::int32_t level,
    ReadInt32 readOutside);

}  // namespace pantrix
