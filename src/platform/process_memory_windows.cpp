// The host process's own memory, as the plug-in sees it from inside Tharnhold.exe.
//
// Every range is looked up with VirtualQuery before it is touched, so a null or stale link, a
// freed or decommitted page, a no-access page or a guard page is a failed operation instead of a
// fault in the host. ReadProcessMemory cannot stand in for the check: under Wine it "succeeds" on
// all of those. The accesses themselves are plain loads and stores of the widths the host uses.
// The host can still change a page between the check and the access, so the accesses are the
// guarded ones of guarded_access_windows.h: a fault fails the access instead of ending the host.
#if defined(_WIN32)

#include <windows.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/guarded_access_windows.h"
#include "platform/host_memory.h"
#include "platform/page_access_windows.h"

namespace pantrix {
namespace {

using guarded::Copy16;
using guarded::Load32;
using guarded::Load64;
using guarded::Load8;
using guarded::Store32;
using guarded::Store64;
using guarded::Store8;

void* At(Address address) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
}

std::size_t PageSize() {
    static const std::size_t size = [] {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
    return size;
}

// Copies size bytes in 16-byte moves, then single bytes for a remainder; false when a move faults
// (the moves before it are done). Overlapping ranges are copied in the direction that keeps the
// source intact until it is read.
bool CopyBytes(const unsigned char* source, unsigned char* target, std::size_t size) {
    const std::size_t whole = size - size % 16;
    if (target <= source || target >= source + size) {
        for (std::size_t i = 0; i < whole; i += 16) {
            if (!Copy16(source + i, target + i)) {
                return false;
            }
        }
        for (std::size_t i = whole; i < size; ++i) {
            std::uint8_t byte = 0;
            if (!Load8(source + i, &byte) || !Store8(target + i, byte)) {
                return false;
            }
        }
        return true;
    }
    for (std::size_t i = size; i > whole; --i) {
        std::uint8_t byte = 0;
        if (!Load8(source + i - 1, &byte) || !Store8(target + i - 1, byte)) {
            return false;
        }
    }
    for (std::size_t i = whole; i > 0; i -= 16) {
        if (!Copy16(source + i - 16, target + i - 16)) {
            return false;
        }
    }
    return true;
}

class ProcessMemory final : public HostMemory {
  public:
    ProcessMemory() { guarded::Install(); }

    bool Readable(Address address, std::size_t size) override {
        return RangeReadable(address, size);
    }

    bool Writable(Address address, std::size_t size) override {
        return RangeWritable(address, size);
    }

    std::optional<std::uint32_t> ReadU32(Address address) override {
        std::uint32_t value = 0;
        if (!Readable(address, sizeof value) || !Load32(At(address), &value)) {
            return std::nullopt;
        }
        return value;
    }

    bool WriteU32(Address address, std::uint32_t value) override {
        return Writable(address, sizeof value) && Store32(At(address), value);
    }

    std::optional<Address> ReadPointer(Address address) override {
        std::uint64_t value = 0;
        if (!Readable(address, sizeof value) || !Load64(At(address), &value)) {
            return std::nullopt;
        }
        return value;
    }

    std::optional<std::uint32_t> LoadU32(Address address) override {
        std::uint32_t value = 0;
        return Load32(At(address), &value) ? std::optional(value) : std::nullopt;
    }

    std::optional<Address> LoadPointer(Address address) override {
        std::uint64_t value = 0;
        return Load64(At(address), &value) ? std::optional(value) : std::nullopt;
    }

    std::optional<float> ReadF32(Address address) override {
        const auto bits = ReadU32(address);
        if (!bits) {
            return std::nullopt;
        }
        return std::bit_cast<float>(*bits);
    }

    // Checked page by page as the text goes on: a short name just before an unmapped page is
    // still readable.
    std::optional<std::string> ReadText(Address address, std::size_t maxLength) override {
        std::string text;
        for (std::size_t i = 0; i < maxLength; ++i) {
            const Address at = address + i;
            if (at < address) {
                return std::nullopt;
            }
            std::uint8_t byte = 0;
            if (((i == 0 || at % PageSize() == 0) && !Readable(at, 1)) || !Load8(At(at), &byte)) {
                return std::nullopt;
            }
            if (byte == 0) {
                break;
            }
            text.push_back(static_cast<char>(byte));
        }
        return text;
    }

    // One check for the whole range, then the same single 32-bit loads as ReadU32.
    bool ReadBlock(Address address, void* bytes, std::size_t size) override {
        if (size % 4 != 0 || !Readable(address, size)) {
            return false;
        }
        auto* out = static_cast<unsigned char*>(bytes);
        for (std::size_t at = 0; at < size; at += 4) {
            std::uint32_t word = 0;
            if (!Load32(At(address + at), &word)) {
                return false;
            }
            std::memcpy(out + at, &word, 4);
        }
        return true;
    }

    bool ReadWords(Address first, std::size_t stride, std::size_t count,
                   std::uint64_t* words) override {
        if (count == 0 || !Readable(first, (count - 1) * stride + 8)) {
            return count == 0;
        }
        for (std::size_t k = 0; k < count; ++k) {
            if (!Load64(At(first + k * stride), &words[k])) {
                return false;
            }
        }
        return true;
    }

    bool WriteBlock(Address address, const void* bytes, std::size_t size) override {
        return Writable(address, size) && CopyBytes(static_cast<const unsigned char*>(bytes),
                                                    static_cast<unsigned char*>(At(address)), size);
    }

    bool StoreZero8(Address address) override {
        return Writable(address, sizeof(std::uint64_t)) && Store64(At(address), 0);
    }

    // Writable is checked first: the locked instruction writes even when the word differs.
    ExchangeResult<std::uint32_t> CompareExchangeU32(Address address, std::uint32_t expected,
                                                     std::uint32_t desired) override {
        ExchangeResult<std::uint32_t> result;
        if (!Writable(address, 4) ||
            !guarded::CompareExchange32(At(address), expected, desired, &result.seen)) {
            return result;
        }
        result.outcome = result.seen == expected ? Exchange::Swapped : Exchange::Changed;
        return result;
    }

    ExchangeResult<std::uint64_t> CompareExchangeU64(Address address, std::uint64_t expected,
                                                     std::uint64_t desired) override {
        ExchangeResult<std::uint64_t> result;
        if (!Writable(address, 8) ||
            !guarded::CompareExchange64(At(address), expected, desired, &result.seen)) {
            return result;
        }
        result.outcome = result.seen == expected ? Exchange::Swapped : Exchange::Changed;
        return result;
    }

    bool CopyBlock(Address from, Address to, std::size_t size) override {
        return Readable(from, size) && Writable(to, size) &&
               CopyBytes(static_cast<const unsigned char*>(At(from)),
                         static_cast<unsigned char*>(At(to)), size);
    }
};

}  // namespace

HostMemory& DefaultMemory() {
    static ProcessMemory memory;
    return memory;
}

}  // namespace pantrix

#endif
