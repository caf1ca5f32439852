#include "host/take_back.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "host/balance_table.h"
#include "host/host_addresses.h"
#include "host/item_value.h"
#include "host/refill_leftovers.h"
#include "host/refill_lines.h"
#include "platform/os.h"

namespace pantrix {
namespace {

using namespace std::chrono_literals;

// The host re-protects its save data for a moment (when it leaves to the title screen): an entry
// that cannot be written is tried again after a pause, until the deadline.
constexpr std::uint32_t kPauseMs = 10;
constexpr auto kDeadline = 500ms;

// An entry the game keeps changing is tried again on the next pass after this many exchanges.
constexpr int kExchangeTries = 16;

struct TakeBackState {
    bool pending = false;
    std::array<bool, kMaxJournalRecords> done{};
    BalanceTable made;  // what the run made that still stands in entries the game took over
    std::array<bool, kPartCount> partsLeft{};
    Stopped stopped{Part::Storage, StopReason::WriteFailed};
    bool undo = false;
    Address slotRecord = 0;
};

TakeBackState g_takeBack;

std::int64_t CountOf(ItemValue item, std::uint32_t id) {
    return item.id == id ? item.count : 0;
}

// What to leave in an entry the game has changed to `seen`: when it holds an item the run's own
// change added to or took from, that change undone as far as the count stays within 0..9999.
ItemValue Repaired(const JournalRecord& record, ItemValue seen) {
    if (seen.id == 0 || seen.count <= 0) {
        return seen;
    }
    const std::int64_t madeHere = CountOf(UnpackEntry(record.written), seen.id) -
                                  CountOf(UnpackEntry(record.before), seen.id);
    const std::int64_t count = std::clamp<std::int64_t>(seen.count - madeHere, 0, kCountCap);
    return count == 0 ? ItemValue{} : ItemValue{seen.id, static_cast<std::int32_t>(count)};
}

// True once the record is settled: its entry back as before, or the game's value kept with what
// the run's change made noted.
bool Restore(HostMemory& memory, const JournalRecord& record) {
    std::uint64_t expected = record.written;
    for (int tries = 0; tries < kExchangeTries; ++tries) {
        const bool ours = expected == record.written;
        if (!ours && record.part == Part::Tail) {
            return true;  // a trailing block word the game rewrote stays the game's
        }
        const ItemValue seen = UnpackEntry(expected);
        const ItemValue left = ours ? UnpackEntry(record.before) : Repaired(record, seen);
        ExchangeResult<std::uint64_t> result{Exchange::Swapped, expected};
        if (PackEntry(left) != expected) {
            result = memory.CompareExchangeU64(record.address, expected, PackEntry(left));
        }
        if (result.outcome == Exchange::Failed) {
            return false;
        }
        if (result.outcome == Exchange::Swapped) {
            // Only journaled ids go in: a repair changes only an item the run's change touched.
            if (!ours && !(AddMade(g_takeBack.made, UnpackEntry(record.before),
                                   UnpackEntry(record.written)) &&
                           (left == seen || AddMade(g_takeBack.made, seen, left)))) {
                g_takeBack.partsLeft[static_cast<std::size_t>(record.part)] = true;
            }
            return true;
        }
        expected = result.seen;
    }
    return false;
}

// One pass: the records not settled yet, last first, then storage; true when all is done.
bool TryRemaining(HostMemory& memory) {
    const Journal& journal = g_refillJournal;
    bool all = true;
    for (std::size_t k = journal.count; k-- > 0;) {
        if (!g_takeBack.done[k]) {
            g_takeBack.done[k] = Restore(memory, journal.records[k]);
            all = all && g_takeBack.done[k];
        }
    }
    // Without storage the run moved no items between the two: what stays is named.
    return all && (journal.storage == 0 || SettleMade(memory, journal.storage, g_takeBack.made));
}

void Finish() {
    g_takeBack.pending = false;
    ReportStopped(g_takeBack.stopped, g_takeBack.undo, g_takeBack.partsLeft, g_takeBack.made);
}

}  // namespace

void TakeBack(HostMemory& memory, Stopped stopped, bool undo, Address slotRecord) {
    g_takeBack.done.fill(false);
    g_takeBack.made = BalanceTable();
    g_takeBack.partsLeft.fill(false);
    g_takeBack.stopped = stopped;
    g_takeBack.undo = undo;
    g_takeBack.slotRecord = slotRecord;
    g_takeBack.pending = true;
    const os::Clock::time_point deadline = os::Now() + kDeadline;
    while (!TryRemaining(memory)) {
        if (os::Now() >= deadline) {
            return;  // pending: tried again on later passes
        }
        os::PlatformSleep(kPauseMs);
    }
    Finish();
}

bool TakeBackPending() {
    return g_takeBack.pending;
}

void ContinueTakeBack() {
    if (!g_takeBack.pending) {
        return;
    }
    HostMemory& memory = Memory();
    const std::optional<Address> record = ResolveSlotRecord(memory);
    if (!record) {
        return;  // the chain may come back to the same record: stay pending
    }
    if (*record != g_takeBack.slotRecord) {
        for (std::size_t k = 0; k < g_refillJournal.count; ++k) {
            if (!g_takeBack.done[k]) {
                g_takeBack.partsLeft[static_cast<std::size_t>(g_refillJournal.records[k].part)] =
                    true;
            }
        }
        Finish();
    } else if (TryRemaining(memory)) {
        Finish();
    }
}

void ResetTakeBack() {
    g_takeBack.pending = false;
}

}  // namespace pantrix
