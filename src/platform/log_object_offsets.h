// Where the parts of a loader::LOG object sit when the loader is built with Microsoft's compiler
// and its standard library (x64 release). Kept free of the C++ library's headers: the stand-in
// loader, built without Microsoft's, checks its own layout against these same figures.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace pantrix {

// Room given to the loader's constructor. Far more than the known objects need (256 bytes at most),
// so that a loader whose object is larger still builds it inside this storage, where the fill
// check refuses it, instead of over the caller's stack.
inline constexpr size_t kLogObjectStorage = 4096;

struct LogObjectLayout {
    size_t streamPart;  // the basic_ostream<char> subobject text is written through
    size_t level;       // the 32-bit level given to the constructor
    size_t size;        // sizeof(loader::LOG)
};

// class LOG { std::stringstream s; LogLevel level; }: the layout the loader is expected to have.
inline constexpr LogObjectLayout kStringStreamLog{16, 248, 256};
// class LOG { std::ostringstream s; LogLevel level; }: the other reading of "an output stream".
inline constexpr LogObjectLayout kOStringStreamLog{0, 232, 240};

// In both layouts the basic_ostream subobject finds its virtual base basic_ios this many bytes
// from its virtual base pointer; the pointer's table holds it as its second 32-bit entry.
inline constexpr int32_t kOstreamToIos = 136;

}  // namespace pantrix
