/*
 * Compares the raw bytes of a constructed log object with each known layout in turn and returns
 * the first that fits. The tests within the storage run first, so an address taken from the object
 * is followed only once level and fill agree.
 */
#include "platform/log_object_layout.h"

#include <algorithm>
#include <cstring>

namespace pantrix {
namespace {

template <class T>
T ReadAt(std::span<const unsigned char, kLogObjectStorage> storage, std::size_t offset) {
    T value;
    std::memcpy(&value, storage.data() + offset, sizeof value);
    return value;
}

bool Fits(std::span<const unsigned char, kLogObjectStorage> storage, std::int32_t level,
          ReadInt32 readOutside, const LogObjectLayout& layout) {
    if (ReadAt<std::int32_t>(storage, layout.level) != level) {
        return false;
    }
    // For a size of 240, bytes 240 to 4095 must all still be 0xA5.
    const bool fillIntact =
        std::all_of(storage.begin() + static_cast<std::ptrdiff_t>(layout.size), storage.end(),
                    [](unsigned char byte) { return byte == kLogObjectFill; });
    if (!fillIntact) {
        return false;
    }
    const auto vbtable = ReadAt<std::uint64_t>(storage, layout.streamPart);
    if (vbtable == 0) {
        return false;
    }
    // Skips the table's first 32-bit entry. An unreadable table yields an empty optional, which
    // never equals the expected distance.
    const std::optional<std::int32_t> toIos = readOutside(vbtable + 4);
    return toIos == kOstreamToIos;
}

}  // namespace

std::optional<LogObjectLayout> RecognizeLogObject(
    std::span<const unsigned char, kLogObjectStorage> storage, std::int32_t level,
    ReadInt32 readOutside) {
    for (const LogObjectLayout& layout : {kStringStreamLog, kOStringStreamLog}) {
        if (Fits(storage, level, readOutside, layout)) {
            return layout;
        }
    }
    return std::nullopt;
}

}  // namespace pantrix
