/*
 * Wraps each write in two steps around the inner memory's own: Allowed logs the write and saves
 * the bytes it may overwrite, then Noted compares them with what is there afterwards. Noted fills
 * in the newest log entry, so the two have to run as a pair with no other logged write between
 * them. Reads go straight through, and only ReadF32 leaves a trace.
 */
#include "watched_memory.h"

#include <cstdint>
#include <vector>

namespace sim_game {

using pantrix::Address;

bool WatchedMemory::Allowed(Address address, std::size_t size, std::vector<std::uint8_t>& before) {
    // Logged first, so that the size of the list is this write's number, starting at 1, for both
    // callbacks.
    writes_.push_back(Write{address, false});
    // Runs before the old bytes are saved, so that what the hook changes is not taken for the
    // write's own effect. The hook has to poke the inner memory: a write through this object would
    // add an entry of its own.
    if (beforeWrite) {
        beforeWrite(writes_.size(), address);
    }
    before.resize(size);
    // Empty means that the old bytes are unknown; Noted then leaves `changed` at false.
    if (!inner_.ReadBlock(address, before.data(), size)) {
        before.clear();
    }
    return !failWrite || !failWrite(writes_.size(), address);
}

bool WatchedMemory::Noted(Address address, const std::vector<std::uint8_t>& before, bool written) {
    if (!before.empty()) {
        std::vector<std::uint8_t> after(before.size());
        // Storing 5 over 5 counts as no change even when the write succeeds. A block that could be
        // read before and can't be now counts as changed.
        writes_.back().changed =
            !inner_.ReadBlock(address, after.data(), after.size()) || after != before;
    }
    return written;
}

bool WatchedMemory::Readable(Address address, std::size_t size) {
    return inner_.Readable(address, size);
}
bool WatchedMemory::Writable(Address address, std::size_t size) {
    return inner_.Writable(address, size);
}
std::optional<std::uint32_t> WatchedMemory::ReadU32(Address address) {
    return inner_.ReadU32(address);
}
bool WatchedMemory::WriteU32(Address address, std::uint32_t value) {
    std::vector<std::uint8_t> before;
    // The && keeps a refused write away from the inner memory. The inner write is an argument of
    // Noted, so it is done before Noted reads the bytes again.
    return Allowed(address, 4, before) && Noted(address, before, inner_.WriteU32(address, value));
}
std::optional<Address> WatchedMemory::ReadPointer(Address address) {
    return inner_.ReadPointer(address);
}
std::optional<float> WatchedMemory::ReadF32(Address address) {
    // Noted before the read, so an address whose read fails is in the list too.
    f32Reads_.push_back(address);
    return inner_.ReadF32(address);
}
std::optional<std::string> WatchedMemory::ReadText(Address address, std::size_t maxLength) {
    return inner_.ReadText(address, maxLength);
}
bool WatchedMemory::StoreZero8(Address address) {
    std::vector<std::uint8_t> before;
    return Allowed(address, 8, before) && Noted(address, before, inner_.StoreZero8(address));
}
pantrix::ExchangeResult<std::uint32_t> WatchedMemory::CompareExchangeU32(Address address,
                                                                         std::uint32_t expected,
                                                                         std::uint32_t desired) {
    std::vector<std::uint8_t> before;
    if (!Allowed(address, 4, before)) {
        return {};
    }
    return Exchanged(address, before, inner_.CompareExchangeU32(address, expected, desired));
}
pantrix::ExchangeResult<std::uint64_t> WatchedMemory::CompareExchangeU64(Address address,
                                                                         std::uint64_t expected,
                                                                         std::uint64_t desired) {
    std::vector<std::uint8_t> before;
    if (!Allowed(address, 8, before)) {
        return {};
    }
    return Exchanged(address, before, inner_.CompareExchangeU64(address, expected, desired));
}
bool WatchedMemory::CopyBlock(Address from, Address to, std::size_t size) {
    std::vector<std::uint8_t> before;
    if (!Allowed(to, size, before)) {
        // Half the size, cut down to a multiple of 16: 100 bytes give 50, then 48, and a block
        // under 32 bytes copies nothing. The entry can therefore say `changed` although the call
        // answers false.
        inner_.CopyBlock(from, to, size / 2 / 16 * 16);  // cut off halfway
        return Noted(to, before, false);
    }
    return Noted(to, before, inner_.CopyBlock(from, to, size));
}
bool WatchedMemory::ReadBlock(Address address, void* bytes, std::size_t size) {
    return inner_.ReadBlock(address, bytes, size);
}
bool WatchedMemory::ReadWords(Address first, std::size_t stride, std::size_t count,
                              std::uint64_t* words) {
    return inner_.ReadWords(first, stride, count, words);
}
bool WatchedMemory::WriteBlock(Address address, const void* bytes, std::size_t size) {
    std::vector<std::uint8_t> before;
    return Allowed(address, size, before) &&
           Noted(address, before, inner_.WriteBlock(address, bytes, size));
}

}  // namespace sim_game
