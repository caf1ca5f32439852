// A HostMemory that hands every call on to another one, keeps the addresses of the writes and of
// the f32 reads, and fails the writes a test picks: the host changing a page's protection, or
// tearing its data down, between the plug-in's check and its store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_memory.h"

namespace sim_game {

class WatchedMemory : public pantrix::HostMemory {
  public:
    explicit WatchedMemory(pantrix::HostMemory& inner) : inner_(inner) {}

    // Asked before each write with its number (1 for the first since the start) and address; a
    // true answer fails that write. A failed write leaves the inner memory alone, except a failed
    // CopyBlock, which copies the first half of the block first, as a copy cut off by a fault.
    std::function<bool(std::size_t number, pantrix::Address address)> failWrite;
    // Called before each write is tried, with the same number and address: the game's own thread
    // changing memory between the plug-in's read and its store (it may poke the inner memory).
    std::function<void(std::size_t number, pantrix::Address address)> beforeWrite;

    // Every write tried so far (WriteU32, StoreZero8, both compare-and-exchanges, CopyBlock's
    // target, WriteBlock), failed ones included: where, and whether it changed a byte there.
    struct Write {
        pantrix::Address address;
        bool changed;
    };
    const std::vector<Write>& Writes() const { return writes_; }
    const std::vector<pantrix::Address>& F32Reads() const { return f32Reads_; }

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
    bool WriteBlock(pantrix::Address address, const void* bytes, std::size_t size) override;
    bool ReadWords(pantrix::Address first, std::size_t stride, std::size_t count,
                   std::uint64_t* words) override;

  private:
    // Notes a write of `size` bytes and keeps the bytes it may overwrite in `before`; true when
    // it may go ahead.
    bool Allowed(pantrix::Address address, std::size_t size, std::vector<std::uint8_t>& before);
    // Notes whether the bytes changed; returns `written`.
    bool Noted(pantrix::Address address, const std::vector<std::uint8_t>& before, bool written);
    template <class Word>
    pantrix::ExchangeResult<Word> Exchanged(pantrix::Address address,
                                            const std::vector<std::uint8_t>& before,
                                            pantrix::ExchangeResult<Word> result) {
        Noted(address, before, result.outcome == pantrix::Exchange::Swapped);
        return result;
    }

    pantrix::HostMemory& inner_;
    std::vector<Write> writes_;
    std::vector<pantrix::Address> f32Reads_;
};

}  // namespace sim_game
