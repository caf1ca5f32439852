// Loads for the pass's looks at the game, which run every pass: a touched guard page would lose
// its guard bit, so an address is checked once before its first load, and `checked` remembers the
// address a load last succeeded at so that the next pass loads it without a system call.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/host_memory.h"

namespace pantrix {

// The word at `address` (`size` bytes checked, from 4 for a 32-bit word up to the words that
// follow it).
template <class Word>
std::optional<Word> LoadChecked(HostMemory& memory, Address address, Address& checked,
                                std::optional<Word> (HostMemory::*load)(Address),
                                std::size_t size = sizeof(Word)) {
    if (address != checked && !memory.Readable(address, size)) {
        return std::nullopt;
    }
    checked = address;
    const std::optional<Word> word = (memory.*load)(address);
    if (!word) {
        checked = 0;
    }
    return word;
}

// A link, or nothing when it cannot be loaded or is null.
inline std::optional<Address> LoadCheckedLink(HostMemory& memory, Address address,
                                              Address& checked) {
    const std::optional<Address> link =
        LoadChecked<Address>(memory, address, checked, &HostMemory::LoadPointer);
    return link && *link != 0 ? link : std::nullopt;
}

}  // namespace pantrix
