// What a refill (or an undo) wrote, entry by entry, so that it can be taken back or undone by
// compare-and-exchange against exactly what it left there.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "game/memory_map.h"
#include "platform/host_memory.h"

namespace pantrix {

// The parts of the save data a refill writes, in the order it writes them.
enum class Part : std::uint8_t { Storage, Carried, Tail };
inline constexpr std::size_t kPartCount = 3;

// Why a run stopped before it landed.
enum class StopReason : std::uint8_t { WriteFailed, ChangedByGame };

struct Stopped {
    Part part;
    StopReason reason;
};

// One 8-byte word the run changed: an item entry's id and count, or a trailing block word.
struct JournalRecord {
    Address address;
    std::uint64_t before;   // what the word held before the run's store
    std::uint64_t written;  // what the store left there
    Part part;
};

// Storage changes at most one entry per id the refill settles (80) or places, every carried entry
// may change, and the trailing block has 112 words.
inline constexpr std::size_t kMaxJournalRecords =
    2 * host_map::kCarriedCount + host_map::kCarriedCount + host_map::kTailSize / 8;

struct Journal {
    std::array<JournalRecord, kMaxJournalRecords> records;
    std::size_t count = 0;
    Address carried = 0;  // the first carried entry
    Address storage = 0;  // where storage lies, 0 when the run did not settle storage

    bool Full() const { return count == records.size(); }
    // Callers check Full() before the store they journal.
    void Add(const JournalRecord& record) { records[count++] = record; }
    // Copies only the records in use (a refill writes a few dozen).
    void CopyFrom(const Journal& other) {
        std::copy_n(other.records.begin(), other.count, records.begin());
        count = other.count;
        carried = other.carried;
        storage = other.storage;
    }
};

// What the running refill or undo wrote; a take-back works on it while it is pending, and no run
// starts meanwhile.
extern Journal g_refillJournal;

}  // namespace pantrix
