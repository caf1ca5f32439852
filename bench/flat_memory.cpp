/*
 * Backs the HostMemory interface with one contiguous buffer, so that an access costs little more
 * than a range check. The reads, writes and copies turn a host address into a buffer pointer
 * through At, which yields null when the requested bytes do not all lie inside. Reads then report
 * an empty optional and writes report false, with the buffer untouched. Values go through memcpy,
 * since an address need not be aligned for its type.
 */
#include "flat_memory.h"

#include "platform/memory_image.h"

#include <cstring>

using pantrix::Address;

// The order of the tests matters: the first two keep both subtractions in the third from wrapping.
// With base 0x1000 and 16 bytes, 8 bytes at 0x1008 fit (offset 8, limit 16 - 8 = 8), while at
// 0x1009 they do not.
std::uint8_t* FlatMemory::At(Address address, std::size_t size) {
    if (address < base_ || size > bytes_.size() || address - base_ > bytes_.size() - size) {
        return nullptr;
    }
    return bytes_.data() + (address - base_);
}

bool FlatMemory::Readable(Address address, std::size_t size) {
    return At(address, size) != nullptr;
}
bool FlatMemory::Writable(Address address, std::size_t size) {
    return At(address, size) != nullptr;
}

std::optional<std::uint32_t> FlatMemory::ReadU32(Address address) {
    const std::uint8_t* at = At(address, 4);
    if (at == nullptr) {
        return std::nullopt;
    }
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

bool FlatMemory::WriteU32(Address address, std::uint32_t value) {
    std::uint8_t* at = At(address, 4);
    if (at == nullptr) {
        return false;
    }
    std::memcpy(at, &value, 4);
    return true;
}

std::optional<Address> FlatMemory::ReadPointer(Address address) {
    const std::uint8_t* at = At(address, 8);
    if (at == nullptr) {
        return std::nullopt;
    }
    Address value;
    std::memcpy(&value, at, 8);
    return value;
}

std::optional<float> FlatMemory::ReadF32(Address address) {
    const std::uint8_t* at = At(address, 4);
    if (at == nullptr) {
        return std::nullopt;
    }
    float value;
    std::memcpy(&value, at, 4);
    return value;
}

// Checks one byte at a time, so a text near the buffer's end is readable as long as its zero byte,
// or maxLength, comes first. Running off the end before either gives nothing, not the part read so
// far.
std::optional<std::string> FlatMemory::ReadText(Address address, std::size_t maxLength) {
    std::string text;
    for (std::size_t i = 0; i < maxLength; ++i) {
        const std::uint8_t* at = At(address + i, 1);
        if (at == nullptr) {
            return std::nullopt;
        }
        if (*at == 0) {
            break;
        }
        text.push_back(static_cast<char>(*at));
    }
    return text;
}

// The null At gives for an address outside is handed on, so ExchangeBytes alone decides the result
// in that case.
pantrix::ExchangeResult<std::uint32_t> FlatMemory::CompareExchangeU32(Address address,
                                                                      std::uint32_t expected,
                                                                      std::uint32_t desired) {
    return pantrix::ExchangeBytes(At(address, 4), expected, desired);
}

pantrix::ExchangeResult<std::uint64_t> FlatMemory::CompareExchangeU64(Address address,
                                                                      std::uint64_t expected,
                                                                      std::uint64_t desired) {
    return pantrix::ExchangeBytes(At(address, 8), expected, desired);
}

bool FlatMemory::StoreZero8(Address address) {
    std::uint8_t* at = At(address, 8);
    if (at == nullptr) {
        return false;
    }
    std::memset(at, 0, 8);
    return true;
}

bool FlatMemory::CopyBlock(Address from, Address to, std::size_t size) {
    const std::uint8_t* source = At(from, size);
    std::uint8_t* target = At(to, size);
    // Both ranges are checked before a byte moves, so a failed copy changes nothing. The ranges
    // may overlap, hence memmove.
    if (source == nullptr || target == nullptr) {
        return false;
    }
    std::memmove(target, source, size);
    return true;
}

bool FlatMemory::ReadWords(Address first, std::size_t stride, std::size_t count,
                           std::uint64_t* words) {
    // One check covers the whole span, from the first word to the end of the last: 3 words at
    // stride 16 need 2 * 16 + 8 = 40 bytes. Zero words are split off because count - 1 would wrap;
    // they succeed whatever the address.
    const std::uint8_t* source = count == 0 ? nullptr : At(first, (count - 1) * stride + 8);
    if (source == nullptr) {
        return count == 0;
    }
    for (std::size_t k = 0; k < count; ++k) {
        std::memcpy(&words[k], source + k * stride, 8);
    }
    return true;
}

bool FlatMemory::ReadBlock(Address address, void* bytes, std::size_t size) {
    const std::uint8_t* source = At(address, size);
    if (source == nullptr) {
        return false;
    }
    std::memcpy(bytes, source, size);
    return true;
}
