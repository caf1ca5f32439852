#include "host/restore/take_back.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "game/memory_map.h"
#include "host/model/balance_table.h"
#include "host/model/item_value.h"
#include "host/refill/refill_lines.h"
#include "host/restore/refill_leftovers.h"
#include "host/save/detect.h"
#include "host/save/host_addresses.h"
#include "host/save/slot_watch.h"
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
    std::array<bool, kMaxJournalRecords> putBack{};  // its entry holds what it held before the run
    BalanceTable made;  // what the run made that still stands in entries the game took over
    // Per item, how many of those the run had added to an entry the game then used up.
    BalanceTable ownUsed;
    std::array<bool, kPartCount> partsLeft{};
    Stopped stopped{Part::Storage, StopReason::WriteFailed};
    bool undo = false;
    SaveMark save;
    bool saveLeft = false;          // reloaded, moved or left for another: nothing more is written
    bool settledElsewhere = false;  // a store of the settlement landed
    void (*leftChanged)() = nullptr;
};

TakeBackState g_takeBack;

// Whether the save is still the one the run wrote to, as far as its counter tells. A reload (to the
// title and the same save loaded again) puts the counter back and the entries with it: a change
// made relative to what an entry holds would then land on the freshly loaded items.
bool SameSave(HostMemory& memory) {
    if (g_takeBack.saveLeft) {
        return false;
    }
    if (!PlayerObjectPresent()) {
        g_takeBack.saveLeft = true;  // the title screen: the player has left the save
        return false;
    }
    const std::optional<std::uint32_t> counter =
        memory.ReadU32(g_takeBack.save.slotRecord + host_map::kSlotCounter);
    if (!counter) {
        return true;  // the store itself finds out whether the save data is there
    }
    if (g_takeBack.save.counter && CounterAdvanced(*counter, *g_takeBack.save.counter)) {
        g_takeBack.saveLeft = true;
        return false;
    }
    g_takeBack.save.counter = counter;
    return true;
}

// One store of the take-back, only into the save the run wrote to. A store made relative to what
// the entry held is looked at again: a reload just before it may have let it land on the freshly
// loaded entry, so it is taken back at once, and counts as not made.
ExchangeResult<std::uint64_t> RestoreEntryUnlessChanged(HostMemory& memory, Address address,
                                                        std::uint64_t expected,
                                                        std::uint64_t desired, bool relative) {
    if (!SameSave(memory)) {
        return {};
    }
    const ExchangeResult<std::uint64_t> result =
        memory.CompareExchangeU64(address, expected, desired);
    if (relative && result.outcome == Exchange::Swapped && !SameSave(memory)) {
        memory.CompareExchangeU64(address, desired, expected);
        return {};
    }
    return result;
}

ExchangeResult<std::uint64_t> RestoreRelativeUnlessChanged(HostMemory& memory, Address address,
                                                           std::uint64_t expected,
                                                           std::uint64_t desired) {
    const ExchangeResult<std::uint64_t> result =
        RestoreEntryUnlessChanged(memory, address, expected, desired, true);
    g_takeBack.settledElsewhere =
        g_takeBack.settledElsewhere || result.outcome == Exchange::Swapped;
    return result;
}

std::int64_t CountOf(ItemValue item, std::uint32_t id) {
    return item.id == id ? item.count : 0;
}

// An entry the game has changed to `seen`: when it holds an item the run's own change added to or
// took from, that change undone as far as the count stays within 0..9999.
ItemValue Repaired(const JournalRecord& record, ItemValue seen) {
    if (seen.id == 0 || seen.count <= 0) {
        return seen;
    }
    const std::int64_t madeHere = CountOf(UnpackEntry(record.written), seen.id) -
                                  CountOf(UnpackEntry(record.before), seen.id);
    const std::int64_t count = std::clamp<std::int64_t>(seen.count - madeHere, 0, kCountCap);
    return count == 0 ? ItemValue{} : ItemValue{seen.id, static_cast<std::int32_t>(count)};
}

// How many items would stay named were `left` put in an entry the game changed to `seen`.
std::int64_t NamedIfLeft(const JournalRecord& record, ItemValue seen, ItemValue left) {
    const ItemValue before = UnpackEntry(record.before);
    const ItemValue written = UnpackEntry(record.written);
    const std::array<std::uint32_t, 4> ids{before.id, written.id, seen.id, left.id};
    std::int64_t named = 0;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (ids[k] == 0 || std::find(ids.begin(), ids.begin() + k, ids[k]) != ids.begin() + k) {
            continue;
        }
        named += std::llabs(CountOf(written, ids[k]) - CountOf(before, ids[k]) +
                            CountOf(left, ids[k]) - CountOf(seen, ids[k]));
    }
    return named;
}

// What to leave in an entry the game has changed to `seen`. Where the run settled storage, the
// game's value with the run's change of its item undone (what stays is settled). Without storage
// nothing can settle it: a carried entry ends as the game left it (the run's change undone where
// the count allows) or as it began, whichever names fewer items, and is never emptied by the
// take-back.
ItemValue EntryLeftAfterGameChange(const JournalRecord& record, ItemValue seen, bool settled) {
    const ItemValue repaired = Repaired(record, seen);
    if (settled || record.part != Part::Carried) {
        return repaired;
    }
    ItemValue best = IsFree(repaired) && !IsFree(seen) ? seen : repaired;
    for (const ItemValue left : {seen, UnpackEntry(record.before)}) {
        if (NamedIfLeft(record, seen, left) < NamedIfLeft(record, seen, best)) {
            best = left;
        }
    }
    return best;
}

// The items of the run's own that the game used from an entry it changed to `seen`: of the item
// the run wrote there, what it added that is gone.
void NoteOwnUsed(const JournalRecord& record, ItemValue seen) {
    const ItemValue written = UnpackEntry(record.written);
    if (written.id == 0) {
        return;
    }
    const std::int64_t added = written.count - CountOf(UnpackEntry(record.before), written.id);
    const std::int64_t used = written.count - CountOf(seen, written.id);
    if (added > 0 && used > 0) {
        g_takeBack.ownUsed.Add(written.id, std::min(added, used));
    }
}

// True once the record is settled: its entry back as before, or the game's value kept with what
// the run's change made noted.
bool Restore(HostMemory& memory, std::size_t k, bool settled) {
    const JournalRecord& record = g_refillJournal.records[k];
    std::uint64_t expected = record.written;
    for (int tries = 0; tries < kExchangeTries; ++tries) {
        const bool ours = expected == record.written;
        if (!ours && record.part == Part::Tail) {
            return true;  // a trailing block word the game rewrote stays the game's
        }
        const ItemValue seen = UnpackEntry(expected);
        const ItemValue left =
            ours ? UnpackEntry(record.before) : EntryLeftAfterGameChange(record, seen, settled);
        ExchangeResult<std::uint64_t> result{Exchange::Swapped, expected};
        if (PackEntry(left) != expected) {
            result = RestoreEntryUnlessChanged(memory, record.address, expected, PackEntry(left),
                                               PackEntry(left) != record.before);
        }
        if (result.outcome == Exchange::Failed) {
            return false;
        }
        if (result.outcome == Exchange::Swapped) {
            g_takeBack.putBack[k] = PackEntry(left) == record.before;
            if (!ours) {
                NoteOwnUsed(record, seen);
            }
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

// What the game's changes left over, settled where the items came from: first the carried
// entries put back as they were (the items the run moved out of them), then storage, then those
// carried entries again for what storage had no room for; items still left over that some other
// carried entry holds come out of it.
bool Settle(HostMemory& memory) {
    const Journal& journal = g_refillJournal;
    std::array<Address, host_map::kCarriedCount> putBack;
    std::array<Address, host_map::kCarriedCount> all;
    std::size_t count = 0;
    for (std::size_t k = 0; k < journal.count; ++k) {
        if (journal.records[k].part == Part::Carried && g_takeBack.putBack[k] &&
            count < putBack.size()) {
            putBack[count++] = journal.records[k].address;
        }
    }
    for (std::uint32_t i = 0; i < all.size(); ++i) {
        all[i] = journal.carried + i * sizeof(host_map::ItemEntry);
    }
    const std::span<const Address> entries(putBack.data(), count);
    BalanceTable& made = g_takeBack.made;
    return SettleInEntries(memory, entries, made, true, RestoreRelativeUnlessChanged) &&
           (journal.storage == 0 ||
            SettleMade(memory, journal.storage, made, RestoreRelativeUnlessChanged)) &&
           SettleInEntries(memory, entries, made, false, RestoreRelativeUnlessChanged) &&
           SettleInEntries(memory, all, made, true, RestoreRelativeUnlessChanged);
}

// One pass: the records not settled yet, last first, then what is left over; true when all is
// done. Stops at once when the save is no longer the one the run wrote to.
bool TryRemaining(HostMemory& memory) {
    const std::optional<Address> record = ResolveSlotRecord(memory);
    if (!record) {
        return false;  // the chain may come back to the same record: stay pending
    }
    if (*record != g_takeBack.save.slotRecord) {
        g_takeBack.saveLeft = true;
    }
    const Journal& journal = g_refillJournal;
    bool all = true;
    for (std::size_t k = journal.count; k-- > 0 && !g_takeBack.saveLeft;) {
        if (!g_takeBack.done[k]) {
            g_takeBack.done[k] = Restore(memory, k, journal.storage != 0);
            all = all && g_takeBack.done[k];
        }
    }
    return !g_takeBack.saveLeft && all && Settle(memory) && !g_takeBack.saveLeft;
}

// Every word the run wrote holds what it held before the run (a trailing block word the game
// rewrote, the game's), the settlement wrote nothing, and the save is still the one written to.
bool BackAsItWas() {
    if (g_takeBack.settledElsewhere || g_takeBack.saveLeft) {
        return false;
    }
    for (std::size_t k = 0; k < g_refillJournal.count; ++k) {
        if (!g_takeBack.done[k] ||
            (!g_takeBack.putBack[k] && g_refillJournal.records[k].part != Part::Tail)) {
            return false;
        }
    }
    return std::none_of(g_takeBack.partsLeft.begin(), g_takeBack.partsLeft.end(),
                        [](bool left) { return left; });
}

bool EndAndReport() {
    g_takeBack.pending = false;
    // Memory as before the run: items the run had put in and the game used up are in memory no
    // more, so they are not named; anything else that differs (an item the game added that the
    // take-back took away, one of the player's own the game used that came back) is.
    if (BackAsItWas()) {
        BalanceTable left;
        for (const BalanceTable::Entry& entry : g_takeBack.made.Entries()) {
            const std::int64_t* own = g_takeBack.ownUsed.Find(entry.id);
            const std::int64_t gone =
                own != nullptr && entry.amount > 0 ? std::min(entry.amount, *own) : 0;
            left.Add(entry.id, entry.amount - gone);
        }
        g_takeBack.made = left;
    }
    const bool back =
        ReportStopped(g_takeBack.stopped, g_takeBack.undo, g_takeBack.partsLeft, g_takeBack.made);
    if (!back && g_takeBack.leftChanged != nullptr) {
        g_takeBack.leftChanged();
    }
    return back;
}

// Ends where it stands: the parts with words not put back are named, with what stays made.
bool EndNamingWhatStayed() {
    for (std::size_t k = 0; k < g_refillJournal.count; ++k) {
        if (!g_takeBack.done[k]) {
            g_takeBack.partsLeft[static_cast<std::size_t>(g_refillJournal.records[k].part)] = true;
        }
    }
    return EndAndReport();
}

}  // namespace

SaveMark MarkSave(HostMemory& memory, Address slotRecord) {
    return SaveMark{slotRecord, memory.ReadU32(slotRecord + host_map::kSlotCounter)};
}

bool TakeBack(HostMemory& memory, Stopped stopped, bool undo, SaveMark save,
              void (*leftChanged)()) {
    g_takeBack.done.fill(false);
    g_takeBack.putBack.fill(false);
    g_takeBack.made = BalanceTable();
    g_takeBack.ownUsed = BalanceTable();
    g_takeBack.partsLeft.fill(false);
    g_takeBack.stopped = stopped;
    g_takeBack.undo = undo;
    g_takeBack.save = save;
    g_takeBack.saveLeft = false;
    g_takeBack.settledElsewhere = false;
    g_takeBack.leftChanged = leftChanged;
    g_takeBack.pending = true;
    // A run stopped at its first store wrote nothing: nothing waits, whatever the save data's
    // state, and the run before it keeps its undo.
    if (g_refillJournal.count == 0) {
        return EndAndReport();
    }
    const os::Clock::time_point deadline = os::Now() + kDeadline;
    while (!TryRemaining(memory)) {
        if (g_takeBack.saveLeft) {
            return EndNamingWhatStayed();
        }
        if (os::Now() >= deadline) {
            return false;  // pending: tried again on later passes
        }
        os::PlatformSleep(kPauseMs);
    }
    return EndAndReport();
}

bool TakeBackPending() {
    return g_takeBack.pending;
}

void ContinueTakeBack() {
    if (!g_takeBack.pending) {
        return;
    }
    if (TryRemaining(Memory())) {
        EndAndReport();
    } else if (g_takeBack.saveLeft) {
        EndNamingWhatStayed();
    }
}

void EndTakeBack() {
    if (g_takeBack.pending) {
        EndNamingWhatStayed();
    }
}

void ResetTakeBack() {
    g_takeBack.pending = false;
}

}  // namespace pantrix
