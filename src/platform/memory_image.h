// A simulated host memory: a few regions at chosen 64-bit addresses, everything else unreadable.
// Used by native tests, the benchmark and, with nothing mapped, as the native DefaultMemory().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_memory.h"

namespace pantrix {

// A compare-and-exchange on bytes only this thread touches (a simulated memory).
template <class Word>
ExchangeResult<Word> ExchangeBytes(std::uint8_t* at, Word expected, Word desired) {
    ExchangeResult<Word> result;
    if (at == nullptr) {
        return result;
    }
    std::memcpy(&result.seen, at, sizeof(Word));
    result.outcome = result.seen == expected ? Exchange::Swapped : Exchange::Changed;
    if (result.outcome == Exchange::Swapped) {
        std::memcpy(at, &desired, sizeof(Word));
    }
    return result;
}

class MemoryImage : public HostMemory {
  public:
    // The kinds of access the plug-in makes, as the test hook sees them.
    enum class Access : std::uint8_t { Check, Load, Store };
    // Called before each access through the HostMemory interface (never by the set-up access
    // below): a test plays the game's own thread there, changing memory between two of the
    // plug-in's accesses.
    std::function<void(Access access, Address address)> beforeAccess;

    // Maps [base, base + size) filled with zeros. Regions must not overlap; false if they would
    // or if the range wraps past the end of the address space.
    bool Map(Address base, std::size_t size, bool writable = true);
    // Removes the region that starts at base (its addresses become unreadable).
    void Unmap(Address base);
    // Makes the region that starts at base read-only or writable again.
    void SetWritable(Address base, bool writable);

    // Set-up access for tests: ignores write protection, false outside the regions.
    bool Poke(Address address, const void* bytes, std::size_t size);
    bool Peek(Address address, void* bytes, std::size_t size) const;
    bool PokeU32(Address address, std::uint32_t value) { return Poke(address, &value, 4); }
    bool PokePointer(Address address, Address value) { return Poke(address, &value, 8); }
    bool PokeF32(Address address, float value) { return Poke(address, &value, 4); }
    std::uint32_t PeekU32(Address address) const;  // 0 outside the regions
    std::vector<std::uint8_t> PeekBytes(Address address, std::size_t size) const;  // empty outside

    bool Readable(Address address, std::size_t size) override;
    bool Writable(Address address, std::size_t size) override;
    std::optional<std::uint32_t> ReadU32(Address address) override;
    bool WriteU32(Address address, std::uint32_t value) override;
    std::optional<Address> ReadPointer(Address address) override;
    std::optional<float> ReadF32(Address address) override;
    std::optional<std::string> ReadText(Address address, std::size_t maxLength) override;
    bool StoreZero8(Address address) override;
    ExchangeResult<std::uint32_t> CompareExchangeU32(Address address, std::uint32_t expected,
                                                     std::uint32_t desired) override;
    ExchangeResult<std::uint64_t> CompareExchangeU64(Address address, std::uint64_t expected,
                                                     std::uint64_t desired) override;
    bool CopyBlock(Address from, Address to, std::size_t size) override;
    bool ReadBlock(Address address, void* bytes, std::size_t size) override;
    bool WriteBlock(Address address, const void* bytes, std::size_t size) override;
    bool ReadWords(Address first, std::size_t stride, std::size_t count,
                   std::uint64_t* words) override;

  private:
    struct Region {
        Address base;
        std::vector<std::uint8_t> bytes;
        bool writable;
    };

    // The bytes of [address, address + size) when one region holds them all, else null.
    const std::uint8_t* Find(Address address, std::size_t size) const;
    std::uint8_t* FindWritable(Address address, std::size_t size);
    void Before(Access access, Address address);

    std::vector<Region> regions_;
    mutable std::size_t lastHit_ = 0;  // refills touch one region many times in a row
};

}  // namespace pantrix
