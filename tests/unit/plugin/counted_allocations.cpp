/*
 * Backs global operator new and delete with malloc and free, checking both switches on each
 * allocation.
 */
#include "counted_allocations.h"

#include <cstdlib>
#include <new>

namespace counted_allocations {

std::atomic<bool> g_countAllocations{false};
std::atomic<int> g_allocations{0};
std::atomic<bool> g_failAllocations{false};

}  // namespace counted_allocations

void* operator new(std::size_t size) {
    if (counted_allocations::g_countAllocations) {
        ++counted_allocations::g_allocations;
    }
    // A refused allocation has already been counted.
    if (counted_allocations::g_failAllocations) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would end in bad_alloc here.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
