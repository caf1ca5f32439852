/*
 * Judges from VirtualQuery whether a range can be read or written. Both public functions pass
 * their set of protections to RangeAllows, which steps through the range region by region. Nothing
 * is locked, so the answer describes only the moment of the call.
 */
#if defined(_WIN32)

#include "platform/page_access_windows.h"

#include <windows.h>

namespace pantrix {
namespace {

constexpr DWORD kReadableProtections = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                       PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                                       PAGE_EXECUTE_WRITECOPY;
// Copy-on-write pages count as writable: a store to one succeeds on a private copy.
constexpr DWORD kWritableProtections =
    PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// Walks the regions that cover [address, address + size): each must be committed and allow the
// access. A guard page is refused without touching it, so it keeps its guard bit.
bool RangeAllows(std::uint64_t address, std::size_t size, DWORD allowed) {
    if (size == 0) {
        return true;
    }
    // A range that wraps is refused: 0xFFFFFFFFFFFFFFF0 + 0x20 gives 0x10, below the start.
    const std::uint64_t end = address + size;
    if (end < address) {
        return false;
    }
    std::uint64_t cursor = address;
    while (cursor < end) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(cursor)), &info,
                         sizeof info) != sizeof info) {
            return false;
        }
        if (info.State != MEM_COMMIT) {
            return false;
        }
        // PAGE_GUARD is a modifier added to a base protection, so PAGE_READWRITE with it would
        // pass the `allowed` test alone.
        if ((info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0 || (info.Protect & allowed) == 0) {
            return false;
        }
        const std::uint64_t regionEnd =
            reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
        // Without progress the loop would never end.
        if (regionEnd <= cursor) {
            return false;
        }
        // For 0x20 bytes at 0x1FF0 in a region ending at 0x2000, the next query is at 0x2000 and
        // must reach 0x2010.
        cursor = regionEnd;
    }
    return true;
}

}  // namespace

bool RangeReadable(std::uint64_t address, std::size_t size) {
    return RangeAllows(address, size, kReadableProtections);
}

bool RangeWritable(std::uint64_t address, std::size_t size) {
    return RangeAllows(address, size, kWritableProtections);
}

}  // namespace pantrix

#endif
