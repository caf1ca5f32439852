// The host process's own memory, as the plug-in sees it from inside Tharnhold.exe.
//
// Every range is looked up with VirtualQuery before it is touched, so a null or stale link, a
// freed or decommitted page, a no-access page or a guard page is a failed operation instead of a
// fault in the host. ReadProcessMemory cannot stand in for the check: under Wine it "succeeds" on
// all of those. The accesses themselves are plain loads and stores of the widths the host uses.
#if defined(_WIN32)

#include <windows.h>

#include <emmintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "host/host_memory.h"

namespace pantrix {
namespace {

constexpr DWORD kReadableProtections = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                       PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                                       PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kWritableProtections =
    PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// Walks the regions that cover [address, address + size): each must be committed and allow the
// access. A guard page is refused without touching it, so it keeps its guard bit.
bool RangeAllows(Address address, std::size_t size, DWORD allowed) {
    if (size == 0) {
        return true;
    }
    const Address end = address + size;
    if (end < address) {
        return false;
    }
    Address cursor = address;
    while (cursor < end) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(cursor)), &info,
                         sizeof info) != sizeof info) {
            return false;
        }
        if (info.State != MEM_COMMIT) {
            return false;
        }
        if ((info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0 || (info.Protect & allowed) == 0) {
            return false;
        }
        const Address regionEnd =
            reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
        if (regionEnd <= cursor) {
            return false;
        }
        cursor = regionEnd;
    }
    return true;
}

template <class T>
volatile T* At(Address address) {
    return reinterpret_cast<volatile T*>(static_cast<std::uintptr_t>(address));
}

std::size_t PageSize() {
    static const std::size_t size = [] {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
    return size;
}

class ProcessMemory final : public HostMemory {
  public:
    bool Readable(Address address, std::size_t size) override {
        return RangeAllows(address, size, kReadableProtections);
    }

    bool Writable(Address address, std::size_t size) override {
        return RangeAllows(address, size, kWritableProtections);
    }

    std::optional<std::uint32_t> ReadU32(Address address) override {
        if (!Readable(address, sizeof(std::uint32_t))) {
            return std::nullopt;
        }
        return *At<std::uint32_t>(address);
    }

    bool WriteU32(Address address, std::uint32_t value) override {
        if (!Writable(address, sizeof(std::uint32_t))) {
            return false;
        }
        *At<std::uint32_t>(address) = value;
        return true;
    }

    std::optional<Address> ReadPointer(Address address) override {
        if (!Readable(address, sizeof(std::uint64_t))) {
            return std::nullopt;
        }
        return *At<std::uint64_t>(address);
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
            if ((i == 0 || at % PageSize() == 0) && !Readable(at, 1)) {
                return std::nullopt;
            }
            const char c = static_cast<char>(*At<unsigned char>(at));
            if (c == '\0') {
                break;
            }
            text.push_back(c);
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
            const std::uint32_t word = *At<std::uint32_t>(address + at);
            std::memcpy(out + at, &word, 4);
        }
        return true;
    }

    bool StoreZero8(Address address) override {
        if (!Writable(address, sizeof(std::uint64_t))) {
            return false;
        }
        *At<std::uint64_t>(address) = 0;
        return true;
    }

    // 16-byte moves, then single bytes for a remainder. Overlapping ranges are copied in the
    // direction that keeps the source intact until it is read.
    bool CopyBlock(Address from, Address to, std::size_t size) override {
        if (!Readable(from, size) || !Writable(to, size)) {
            return false;
        }
        const auto* source =
            reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(from));
        auto* target = reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(to));
        const std::size_t whole = size - size % 16;
        if (to <= from || to >= from + size) {
            for (std::size_t i = 0; i < whole; i += 16) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
            }
            for (std::size_t i = whole; i < size; ++i) {
                target[i] = source[i];
            }
        } else {
            for (std::size_t i = size; i > whole; --i) {
                target[i - 1] = source[i - 1];
            }
            for (std::size_t i = whole; i > 0; i -= 16) {
                _mm_storeu_si128(
                    reinterpret_cast<__m128i*>(target + i - 16),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i - 16)));
            }
        }
        return true;
    }
};

}  // namespace

HostMemory& DefaultMemory() {
    static ProcessMemory memory;
    return memory;
}

}  // namespace pantrix

#endif
