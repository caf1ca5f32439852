// Heap allocations counted (or made to fail) on a stretch of a test, through a replaced global
// operator new: what a pass costs is part of its contract.
#pragma once

#include <atomic>

namespace counted_allocations {

// Counting is on while this is true; g_allocations is what it has counted.
extern std::atomic<bool> g_countAllocations;
extern std::atomic<int> g_allocations;
// While true, every allocation fails with std::bad_alloc.
extern std::atomic<bool> g_failAllocations;

}  // namespace counted_allocations
