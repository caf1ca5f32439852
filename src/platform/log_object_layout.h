// Where the parts of a loader::LOG object sit when the loader is built with Microsoft's compiler
// and its standard library (x64 release), and how a freshly built object is recognised before any
// text goes into it. A wrong guess would write over the loader's memory, so an object that fits
// no known layout is left alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pantrix {

// Room given to the loader's constructor: twice the largest known object.
inline constexpr std::size_t kLogObjectStorage = 512;
// Written over the storage before the constructor runs; what it leaves untouched shows where the
// object ends.
inline constexpr unsigned char kLogObjectFill = 0xA5;

struct LogObjectLayout {
    std::size_t streamPart;  // the basic_ostream<char> subobject text is written through
    std::size_t level;       // the 32-bit level given to the constructor
    std::size_t size;        // sizeof(loader::LOG)
};

// class LOG { std::stringstream s; LogLevel level; }: the layout the loader is expected to have.
inline constexpr LogObjectLayout kStringStreamLog{16, 248, 256};
// class LOG { std::ostringstream s; LogLevel level; }: the other reading of "an output stream".
inline constexpr LogObjectLayout kOStringStreamLog{0, 232, 240};

// In both layouts the basic_ostream subobject finds its virtual base basic_ios this many bytes
// from its virtual base pointer; the pointer's table holds it as its second 32-bit entry.
inline constexpr std::int32_t kOstreamToIos = 136;

// Reads a 32-bit value at an address outside the object; nullopt when it is not readable.
using ReadInt32 = std::optional<std::int32_t> (*)(std::uint64_t address);

// The layout that a freshly constructed object fits, or nullopt when it fits neither: the level at
// its place, the fill intact from the object's end to the end of the storage, and a virtual base
// table behind the stream part that leads to basic_ios.
std::optional<LogObjectLayout> RecognizeLogObject(
    std::span<const unsigned char, kLogObjectStorage> storage, std::int32_t level,
    ReadInt32 readOutside);

}  // namespace pantrix
