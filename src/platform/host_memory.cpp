/*
 * Builds bulk transfers out of one range check followed by single-word virtual calls, so an
 * implementation that supplies only the pure virtuals still gets them. A word can still fail after
 * the check has passed; the loop then returns false and the words before it stay transferred.
 * Pointer chains and the choice of the memory in use live here as well.
 */
#include "platform/host_memory.h"

#include <cstring>

namespace pantrix {
namespace {
HostMemory* g_memory = nullptr;
}  // namespace

bool HostMemory::ReadBlock(Address address, void* bytes, std::size_t size) {
    // A size of 6 is refused up front: the second 4-byte read would run 2 bytes past the range.
    if (size % 4 != 0 || !Readable(address, size)) {
        return false;
    }
    auto* out = static_cast<unsigned char*>(bytes);
    for (std::size_t at = 0; at < size; at += 4) {
        const std::optional<std::uint32_t> word = ReadU32(address + at);
        if (!word) {
            return false;
        }
        std::memcpy(out + at, &*word, 4);
    }
    return true;
}

bool HostMemory::ReadWords(Address first, std::size_t stride, std::size_t count,
                           std::uint64_t* words) {
    // The range ends with the last word, not a full stride: 3 words 16 bytes apart span 2 * 16 + 8
    // = 40 bytes. Testing count first keeps count - 1 from wrapping, and an empty request succeeds
    // without touching memory.
    if (count == 0 || !Readable(first, (count - 1) * stride + 8)) {
        return count == 0;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const std::optional<Address> word = ReadPointer(first + k * stride);
        if (!word) {
            return false;
        }
        words[k] = *word;
    }
    return true;
}

bool HostMemory::WriteBlock(Address address, const void* bytes, std::size_t size) {
    if (size % 4 != 0 || !Writable(address, size)) {
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(bytes);
    for (std::size_t at = 0; at < size; at += 4) {
        std::uint32_t word;
        std::memcpy(&word, in + at, 4);
        if (!WriteU32(address + at, word)) {
            return false;
        }
    }
    return true;
}

std::optional<std::uint32_t> HostMemory::LoadU32(Address address) {
    return ReadU32(address);
}

std::optional<Address> HostMemory::LoadPointer(Address address) {
    return ReadPointer(address);
}

// The last sum is returned without being read, so the caller must still check it. With no offsets
// the result is start itself.
std::optional<Address> ResolveChain(HostMemory& memory, Address start,
                                    std::span<const std::uint64_t> offsets) {
    Address address = start;
    for (const std::uint64_t offset : offsets) {
        const std::optional<Address> link = memory.ReadPointer(address);
        // A null link means the object is gone: null plus a slot offset can land on memory that
        // is mapped but is not the object.
        if (!link || *link == 0) {
            return std::nullopt;
        }
        address = *link + offset;  // unsigned: wraps around at 2^64
    }
    return address;
}

HostMemory& Memory() {
    return g_memory != nullptr ? *g_memory : DefaultMemory();
}

// Only the address is kept, so the object must outlive its use through Memory().
void UseMemory(HostMemory& memory) {
    g_memory = &memory;
}

}  // namespace pantrix
