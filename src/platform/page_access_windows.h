// Whether a range of this process's memory can be read or written right now, from the page
// protections, without touching it. Under Wine, ReadProcessMemory on the own process "succeeds" on
// freed, no-access and guard pages, so it cannot serve as this check. Windows only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pantrix {

// Every page of [address, address + size) is committed and readable (writable), and none is a
// guard page; a guard page keeps its guard bit. True for an empty range.
bool RangeReadable(std::uint64_t address, std::size_t size);
bool RangeWritable(std::uint64_t address, std::size_t size);

}  // namespace pantrix
