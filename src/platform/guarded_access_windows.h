// Loads and stores of host memory that fail instead of faulting. The plug-in checks a range before
// it touches it, but the host can re-protect, decommit or free a page between the check and the
// access (it re-protects its save data when the player leaves to the title screen): a fault in one
// of these ends that access with false, never the host. Windows only.
#pragma once

#include <cstdint>

namespace pantrix::guarded {

// Makes the accesses below fail instead of faulting; call once before the first of them. Builds
// without structured exception handling (GCC) need a process-wide handler for that: it is put in
// first in line, only ever acts on a fault inside these accesses, and is never taken out, so the
// plug-in must stay loaded from then on.
void Install();

// One access of the given width each, as a single instruction; false, with nothing done, when it
// faults. Copy16 moves 16 bytes with one load and one store; when the store faults nothing is
// written.
bool Load8(const volatile void* at, std::uint8_t* out);
bool Load32(const volatile void* at, std::uint32_t* out);
bool Load64(const volatile void* at, std::uint64_t* out);
bool Store8(volatile void* at, std::uint8_t value);
bool Store32(volatile void* at, std::uint32_t value);
bool Store64(volatile void* at, std::uint64_t value);
bool Copy16(const volatile void* from, volatile void* to);
// One `lock cmpxchg`: `desired` goes in only while the word holds `expected`; *seen gets what the
// word held. False, with nothing done, when it faults (a read-only page faults even when the word
// differs, since the locked instruction always writes).
bool CompareExchange32(volatile void* at, std::uint32_t expected, std::uint32_t desired,
                       std::uint32_t* seen);
bool CompareExchange64(volatile void* at, std::uint64_t expected, std::uint64_t desired,
                       std::uint64_t* seen);

}  // namespace pantrix::guarded
