// Host memory as one plain byte buffer at a fixed address: a bounds test and a copy per access,
// no region lookup. What an in-process access costs at least, for comparison with the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_memory.h"

// Holds no rights per range: Readable and Writable give the same answer, and whatever lies inside
// the buffer can be both read and written. The compare-exchange pair works on the same bytes as
// the plain reads and writes.
class FlatMemory : public pantrix::HostMemory {
  public:
    // The buffer starts zeroed, so fields that a setup never writes read as 0.
    FlatMemory(pantrix::Address base, std::size_t size) : base_(base), bytes_(size) {}

    // Null unless all `size` bytes lie inside. Setup code also writes through this pointer, for
    // instance to plant 8-byte pointers, which no typed write here covers. It stays good while the
    // object lives, since no method resizes the buffer.
    std::uint8_t* At(pantrix::Address address, std::size_t size);

    bool Readable(pantrix::Address address, std::size_t size) override;
    bool Writable(pantrix::Address address, std::size_t size) override;
    std::optional<std::uint32_t> ReadU32(pantrix::Address address) override;
    bool WriteU32(pantrix::Address address, std::uint32_t value) override;
    std::optional<pantrix::Address> ReadPointer(pantrix::Address address) override;
    std::optional<float> ReadF32(pantrix::Address address) override;
    std::optional<std::string> ReadText(pantrix::Address address, std::size_t maxLength) override;
    bool StoreZero8(pantrix::Address address) override;
    pantrix::ExchangeResult<std::uint32_t> CompareExchangeU32(pantrix::Address address,
                                                              std::uint32_t expected,
                                                              std::uint32_t desired) override;
    pantrix::ExchangeResult<std::uint64_t> CompareExchangeU64(pantrix::Address address,
                                                              std::uint64_t expected,
                                                              std::uint64_t desired) override;
    bool CopyBlock(pantrix::Address from, pantrix::Address to, std::size_t size) override;
    bool ReadBlock(pantrix::Address address, void* bytes, std::size_t size) override;
    bool ReadWords(pantrix::Address first, std::size_t stride, std::size_t count,
                   std::uint64_t* words) override;

  private:
    // Host address of bytes_[0]; an access at base_ + n lands on bytes_[n].
    pantrix::Address base_;
    std::vector<std::uint8_t> bytes_;
};
