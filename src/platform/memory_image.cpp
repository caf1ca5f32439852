/*
 * Simulates host memory as a list of byte vectors, each mapped at its own base. Calls through the
 * HostMemory interface run the test hook first, then look the range up, then touch the bytes, so a
 * change made by the hook already counts for that same access. Poke and the Peek functions skip
 * the hook. A range has to lie within one region: a block that straddles two adjoining regions is
 * refused. Find remembers the region it hit, and FindWritable depends on that.
 */
#include "platform/memory_image.h"

#include <cstring>

namespace pantrix {

bool MemoryImage::Map(Address base, std::size_t size, bool writable) {
    // A region ending exactly at 2^64 is refused too, because its end wraps to 0. Every stored
    // region therefore has an end that can be computed without overflow in the test below.
    if (size == 0 || base + size < base) {
        return false;
    }
    for (const Region& region : regions_) {
        // Half-open ranges overlap when each starts before the other ends. A region from 0x1000 to
        // 0x2000 and a new one at 0x2000 only touch, so both are allowed.
        if (base < region.base + region.bytes.size() && region.base < base + size) {
            return false;
        }
    }
    regions_.push_back(Region{base, std::vector<std::uint8_t>(size), writable});
    return true;
}

void MemoryImage::Unmap(Address base) {
    std::erase_if(regions_, [base](const Region& region) { return region.base == base; });
    // Erasing shifts later regions to lower indices, so the remembered one is stale. 0 will do
    // even for an empty list, since Find compares it with the list's size before use.
    lastHit_ = 0;
}

void MemoryImage::SetWritable(Address base, bool writable) {
    for (Region& region : regions_) {
        if (region.base == base) {
            region.writable = writable;
        }
    }
}

const std::uint8_t* MemoryImage::Find(Address address, std::size_t size) const {
    auto holds = [address, size](const Region& region) {
        // Subtracts instead of adding, so nothing overflows near the top of the address space. In
        // a 16-byte region, 8 bytes fit up to offset 8; a size of 17 fails before it could make
        // the subtraction wrap.
        return address >= region.base && size <= region.bytes.size() &&
               address - region.base <= region.bytes.size() - size;
    };
    // Regions never overlap, so for a non-empty range a hit here is the same region the full
    // search would find.
    if (lastHit_ < regions_.size() && holds(regions_[lastHit_])) {
        const Region& region = regions_[lastHit_];
        return region.bytes.data() + (address - region.base);
    }
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        if (holds(regions_[i])) {
            lastHit_ = i;
            return regions_[i].bytes.data() + (address - regions_[i].base);
        }
    }
    return nullptr;
}

std::uint8_t* MemoryImage::FindWritable(Address address, std::size_t size) {
    const std::uint8_t* bytes = Find(address, size);
    // A successful Find leaves lastHit_ at the region holding the range, so its write flag is the
    // right one. The null test must come first: after a miss, lastHit_ still names an earlier
    // region or none.
    if (bytes == nullptr || !regions_[lastHit_].writable) {
        return nullptr;
    }
    return const_cast<std::uint8_t*>(bytes);
}

bool MemoryImage::Poke(Address address, const void* bytes, std::size_t size) {
    auto* target = const_cast<std::uint8_t*>(Find(address, size));
    if (target == nullptr) {
        return false;
    }
    std::memcpy(target, bytes, size);
    return true;
}

bool MemoryImage::Peek(Address address, void* bytes, std::size_t size) const {
    const std::uint8_t* source = Find(address, size);
    if (source == nullptr) {
        return false;
    }
    std::memcpy(bytes, source, size);
    return true;
}

std::uint32_t MemoryImage::PeekU32(Address address) const {
    std::uint32_t value = 0;
    // The result can be ignored because a failed Peek leaves value at 0; callers cannot tell that
    // from a mapped word holding 0.
    Peek(address, &value, sizeof value);
    return value;
}

std::vector<std::uint8_t> MemoryImage::PeekBytes(Address address, std::size_t size) const {
    const std::uint8_t* source = Find(address, size);
    return source != nullptr ? std::vector<std::uint8_t>(source, source + size)
                             : std::vector<std::uint8_t>();
}

bool MemoryImage::Readable(Address address, std::size_t size) {
    Before(Access::Check, address);
    return Find(address, size) != nullptr;
}

bool MemoryImage::Writable(Address address, std::size_t size) {
    Before(Access::Check, address);
    return FindWritable(address, size) != nullptr;
}

std::optional<std::uint32_t> MemoryImage::ReadU32(Address address) {
    Before(Access::Load, address);
    std::uint32_t value;
    if (!Peek(address, &value, sizeof value)) {
        return std::nullopt;
    }
    return value;
}

bool MemoryImage::WriteU32(Address address, std::uint32_t value) {
    Before(Access::Store, address);
    std::uint8_t* target = FindWritable(address, sizeof value);
    if (target == nullptr) {
        return false;
    }
    std::memcpy(target, &value, sizeof value);
    return true;
}

std::optional<Address> MemoryImage::ReadPointer(Address address) {
    Before(Access::Load, address);
    Address value;
    if (!Peek(address, &value, sizeof value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> MemoryImage::ReadF32(Address address) {
    Before(Access::Load, address);
    float value;
    if (!Peek(address, &value, sizeof value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> MemoryImage::ReadText(Address address, std::size_t maxLength) {
    Before(Access::Load, address);
    std::string text;
    for (std::size_t i = 0; i < maxLength; ++i) {
        // Looks up one byte at a time, so text may end just before unmapped memory or run on into
        // an adjoining region. Meeting an unmapped byte before the zero byte or the limit discards
        // what was gathered.
        const std::uint8_t* byte = Find(address + i, 1);
        if (byte == nullptr) {
            return std::nullopt;
        }
        if (*byte == 0) {
            break;
        }
        text.push_back(static_cast<char>(*byte));
    }
    return text;
}

bool MemoryImage::StoreZero8(Address address) {
    Before(Access::Store, address);
    std::uint8_t* target = FindWritable(address, 8);
    if (target == nullptr) {
        return false;
    }
    std::memset(target, 0, 8);
    return true;
}

// A read-only region refuses the exchange even when the word differs, as the locked instruction
// faults there.
ExchangeResult<std::uint32_t> MemoryImage::CompareExchangeU32(Address address,
                                                              std::uint32_t expected,
                                                              std::uint32_t desired) {
    Before(Access::Store, address);
    // An unmapped or read-only word arrives as a null pointer, which ExchangeBytes turns into
    // Failed.
    return ExchangeBytes(FindWritable(address, 4), expected, desired);
}

ExchangeResult<std::uint64_t> MemoryImage::CompareExchangeU64(Address address,
                                                              std::uint64_t expected,
                                                              std::uint64_t desired) {
    Before(Access::Store, address);
    return ExchangeBytes(FindWritable(address, 8), expected, desired);
}

bool MemoryImage::CopyBlock(Address from, Address to, std::size_t size) {
    Before(Access::Store, to);
    const std::uint8_t* source = Find(from, size);
    std::uint8_t* target = FindWritable(to, size);
    // Both ranges are resolved before a byte moves, so a refused copy changes nothing.
    if (source == nullptr || target == nullptr) {
        return false;
    }
    // The two ranges may overlap within one region, which memcpy does not allow.
    std::memmove(target, source, size);
    return true;
}

bool MemoryImage::ReadBlock(Address address, void* bytes, std::size_t size) {
    // The hook runs once for the whole block, where the base version triggers it for the check and
    // again for each word. Sizes that are not a multiple of 4 work here too.
    Before(Access::Load, address);
    return Peek(address, bytes, size);
}

bool MemoryImage::WriteBlock(Address address, const void* bytes, std::size_t size) {
    Before(Access::Store, address);
    std::uint8_t* target = FindWritable(address, size);
    if (target == nullptr) {
        return false;
    }
    std::memcpy(target, bytes, size);
    return true;
}

bool MemoryImage::ReadWords(Address first, std::size_t stride, std::size_t count,
                            std::uint64_t* words) {
    Before(Access::Load, first);
    // Null stands for both an empty request and an unreachable range; the return below tells them
    // apart.
    const std::uint8_t* bytes = count == 0 ? nullptr : Find(first, (count - 1) * stride + 8);
    if (bytes == nullptr) {
        return count == 0;
    }
    for (std::size_t k = 0; k < count; ++k) {
        std::memcpy(&words[k], bytes + k * stride, 8);
    }
    return true;
}

void MemoryImage::Before(Access access, Address address) {
    // Calling an empty std::function throws, so an unset hook is skipped. The hook may unmap
    // regions, which is why callers run this before they take a pointer into one.
    if (beforeAccess) {
        beforeAccess(access, address);
    }
}

#if !defined(_WIN32)
HostMemory& DefaultMemory() {
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static MemoryImage nothingMapped;
    return nothingMapped;
}
#endif

}  // namespace pantrix
