// Access to the host game's memory by absolute address. Every operation reports failure instead
// of faulting: the real implementation checks each range before it touches it, the simulated image
// refuses anything outside its regions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pantrix {

using Address = std::uint64_t;

// What a compare-and-exchange found: the word held the expected value and now holds the new one;
// it held another value (`seen`) and was left alone; or it could not be reached (nothing done).
enum class Exchange : std::uint8_t { Swapped, Changed, Failed };

template <class Word>
struct ExchangeResult {
    Exchange outcome = Exchange::Failed;
    Word seen = 0;  // the word's value when it was Swapped or Changed
};

class HostMemory {
  public:
    virtual ~HostMemory() = default;

    // Whether [address, address + size) can be read / written right now.
    virtual bool Readable(Address address, std::size_t size) = 0;
    virtual bool Writable(Address address, std::size_t size) = 0;

    virtual std::optional<std::uint32_t> ReadU32(Address address) = 0;
    virtual bool WriteU32(Address address, std::uint32_t value) = 0;
    virtual std::optional<Address> ReadPointer(Address address) = 0;
    virtual std::optional<float> ReadF32(Address address) = 0;
    // 8-bit text up to the first zero byte, at most maxLength bytes.
    virtual std::optional<std::string> ReadText(Address address, std::size_t maxLength) = 0;
    // One 8-byte store of zero (an item entry's id and count together).
    virtual bool StoreZero8(Address address) = 0;
    // One locked compare-and-exchange of an aligned word: the new value goes in only while the
    // word holds `expected`, so a value the host wrote since it was read is never overwritten.
    virtual ExchangeResult<std::uint32_t> CompareExchangeU32(Address address,
                                                             std::uint32_t expected,
                                                             std::uint32_t desired) = 0;
    virtual ExchangeResult<std::uint64_t> CompareExchangeU64(Address address,
                                                             std::uint64_t expected,
                                                             std::uint64_t desired) = 0;
    // Byte-for-byte copy between two host ranges, in 16-byte moves. False when a range cannot be
    // read or written; a copy cut off by a fault partway has written the moves before it.
    virtual bool CopyBlock(Address from, Address to, std::size_t size) = 0;
    // Copies [address, address + size) out of host memory in one go; false when the range cannot
    // be read. The default makes one ReadU32 per 4 bytes (size must be a multiple of 4); an
    // implementation that checks a range once should override it.
    virtual bool ReadBlock(Address address, void* bytes, std::size_t size);
    // Reads `count` 8-byte words, the k-th at first + k * stride, each by one aligned 8-byte load
    // (so that a word the host writes whole is never seen half old, half new). One check for the
    // whole range; false when it cannot be read. The default makes one ReadPointer per word.
    virtual bool ReadWords(Address first, std::size_t stride, std::size_t count,
                           std::uint64_t* words);
    // Copies bytes into [address, address + size), false when the range cannot be written (cut
    // off partway, as CopyBlock). The default makes one WriteU32 per 4 bytes (size must be a
    // multiple of 4) after one check.
    virtual bool WriteBlock(Address address, const void* bytes, std::size_t size);
    // One guarded load without the range check, so without a system call, for what the worker
    // looks at on every pass: a fault fails it, but a guard page would lose its guard bit, so only
    // for an address found Readable before. The default is the checked read.
    virtual std::optional<std::uint32_t> LoadU32(Address address);
    virtual std::optional<Address> LoadPointer(Address address);
};

// Follows a pointer chain: for each offset, address = (pointer at address) + offset, with 64-bit
// wrap-around. Empty when a link cannot be read or is null.
std::optional<Address> ResolveChain(HostMemory& memory, Address start,
                                    std::span<const std::uint64_t> offsets);

// The memory the plug-in works on: DefaultMemory() unless a test chose another with UseMemory.
HostMemory& Memory();
void UseMemory(HostMemory& memory);

// Defined once per platform: the process's own memory on Windows; natively an image with
// nothing mapped, so that every access fails.
HostMemory& DefaultMemory();

}  // namespace pantrix
