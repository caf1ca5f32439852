#include "host/take_back.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "host/balance_table.h"
#include "host/host_addresses.h"
#include "link/console_link.h"
#include "platform/os.h"

namespace pantrix {
namespace {

using namespace host_map;
using namespace std::chrono_literals;

constexpr std::array<const char*, kPartCount> kPartSubjects{"Storage", "Carried items",
                                                            "Trailing block"};
constexpr std::array<const char*, kPartCount> kPartNames{"storage", "carried items",
                                                         "trailing block"};

// The host re-protects its save data for a moment (when it leaves to the title screen): a word
// that cannot be written is tried again after a pause, until the deadline.
constexpr std::uint32_t kPauseMs = 10;
constexpr auto kDeadline = 500ms;

// A word the game keeps changing is given up on after this many compare-and-exchanges.
constexpr int kExchangeTries = 16;

enum class WordOutcome : std::uint8_t { Restored, GamesNow, Failed };

struct TakeBackState {
    bool pending = false;
    Journal journal;
    std::array<bool, kMaxJournalWords> done{};
    // Items that entries left to the game still hold too many of (positive) or too few (negative).
    BalanceTable residual;
    Stopped stopped{Part::Storage, StopReason::WriteFailed};
    bool undo = false;
    Address slotRecord = 0;
};

TakeBackState g_state;

// A count the game changed since the store keeps the game's change and loses the store's own. A
// count that would fall below zero (the game used up what the store had added) stays at zero:
// the entry then holds that many too many, and storage makes up for them.
WordOutcome RestoreCount(HostMemory& memory, const JournalWord& word, BalanceTable& residual) {
    const auto before = static_cast<std::int32_t>(word.before);
    const auto written = static_cast<std::int32_t>(word.written);
    ExchangeResult<std::uint32_t> result = memory.CompareExchangeU32(
        word.address, static_cast<std::uint32_t>(written), static_cast<std::uint32_t>(before));
    bool changed = false;
    std::int64_t excess = 0;
    for (int tries = 1; result.outcome == Exchange::Changed && tries < kExchangeTries; ++tries) {
        changed = true;
        const std::int64_t target =
            std::int64_t{static_cast<std::int32_t>(result.seen)} + before - written;
        excess = target < 0 ? -target : 0;
        result =
            memory.CompareExchangeU32(word.address, result.seen,
                                      static_cast<std::uint32_t>(std::clamp<std::int64_t>(
                                          target, 0, std::numeric_limits<std::int32_t>::max())));
    }
    if (result.outcome != Exchange::Swapped) {
        return WordOutcome::Failed;
    }
    if (excess > 0) {
        if (const std::optional<std::uint32_t> id = memory.ReadU32(word.address - kItemCount)) {
            residual.Add(*id, static_cast<std::int32_t>(excess));
        }
    }
    return changed ? WordOutcome::GamesNow : WordOutcome::Restored;
}

WordOutcome RestoreWord(HostMemory& memory, const JournalWord& word, BalanceTable& residual) {
    if (word.kind == WordKind::Count) {
        return RestoreCount(memory, word, residual);
    }
    const ExchangeResult<std::uint64_t> result =
        memory.CompareExchangeU64(word.address, word.written, word.before);
    if (result.outcome == Exchange::Failed) {
        return WordOutcome::Failed;
    }
    if (result.outcome == Exchange::Changed && word.kind == WordKind::Entry) {
        // The game has taken the entry over: it keeps what the store put there, and storage makes
        // up for what the store took out of it.
        residual.Add(EntryId(word.written), EntryCount(word.written));
        residual.Subtract(EntryId(word.before), EntryCount(word.before));
    }
    return result.outcome == Exchange::Swapped ? WordOutcome::Restored : WordOutcome::GamesNow;
}

// One pass over the words not done yet, last first; true when none is left.
bool TryRemaining(HostMemory& memory) {
    bool all = true;
    for (std::size_t k = g_state.journal.count; k-- > 0;) {
        if (g_state.done[k]) {
            continue;
        }
        g_state.done[k] =
            RestoreWord(memory, g_state.journal.words[k], g_state.residual) != WordOutcome::Failed;
        all = all && g_state.done[k];
    }
    return all;
}

// Takes `amount` of `id` out of storage (negative: puts it in), entry by entry, by compare-and-
// exchange on what was read; false when storage cannot be read, written or does not hold enough.
bool SettleInStorage(HostMemory& memory, Address storage, std::uint32_t id, std::int32_t amount) {
    for (int tries = 0; tries < kExchangeTries && amount != 0; ++tries) {
        std::array<ItemEntry, kStorageCount> entries;
        if (!memory.ReadBlock(storage, entries.data(), sizeof entries)) {
            return false;
        }
        std::optional<std::uint32_t> target;
        for (std::uint32_t j = 0; j < kStorageCount && !target; ++j) {
            if (entries[j].id == id && entries[j].count > 0) {
                target = j;
            }
        }
        if (amount < 0 && !target) {
            // Not held any more: a new entry in the first free one.
            for (std::uint32_t j = 0; j < kStorageCount && !target; ++j) {
                if (entries[j].count == 0) {
                    target = j;
                }
            }
            if (!target) {
                return false;
            }
            const ItemEntry& free = entries[*target];
            if (memory
                    .CompareExchangeU64(storage + *target * sizeof(ItemEntry),
                                        PackEntry(free.id, free.count), PackEntry(id, -amount))
                    .outcome == Exchange::Swapped) {
                amount = 0;
            }
            continue;
        }
        if (!target) {
            return false;
        }
        const std::int32_t count = entries[*target].count;
        const std::int32_t taken = std::min(count, amount);
        if (memory
                .CompareExchangeU32(storage + *target * sizeof(ItemEntry) + kItemCount,
                                    static_cast<std::uint32_t>(count),
                                    static_cast<std::uint32_t>(count - taken))
                .outcome == Exchange::Swapped) {
            amount -= taken;
        }
    }
    return amount == 0;
}

bool SettleResidual(HostMemory& memory) {
    if (g_state.journal.storage == 0) {
        return true;  // without storage the run moved no items between the two
    }
    bool settled = true;
    for (const BalanceTable::Entry& left : g_state.residual.Entries()) {
        if (left.id != 0 && left.balance != 0) {
            settled =
                SettleInStorage(memory, g_state.journal.storage, left.id, left.balance) && settled;
        }
    }
    return settled;
}

void ReportOutcome(const std::array<bool, kPartCount>& leftChanged) {
    std::string changed;
    std::size_t named = 0;
    const auto total =
        static_cast<std::size_t>(std::count(leftChanged.begin(), leftChanged.end(), true));
    for (std::size_t part = 0; part < kPartCount; ++part) {
        if (leftChanged[part]) {
            ++named;
            changed += (named == 1 ? "" : named == total ? " and " : ", ");
            changed += kPartNames[part];
        }
    }
    const char* run = g_state.undo ? "undo" : "refill";
    const std::string subject = kPartSubjects[static_cast<std::size_t>(g_state.stopped.part)];
    const std::string what = g_state.stopped.reason == StopReason::ChangedByGame
                                 ? " changed by the game during the " + std::string(run) + ", "
                                 : std::string(" could not be written, ");
    Report("[Pantrix] " + subject + what + run + " stopped, " +
           (changed.empty() ? "memory is back as it was"
                            : "restore failed: " + changed + " left changed"));
}

void Finish(HostMemory& memory) {
    std::array<bool, kPartCount> leftChanged{};
    if (!SettleResidual(memory)) {
        leftChanged[static_cast<std::size_t>(Part::Storage)] = true;
    }
    g_state.pending = false;
    ReportOutcome(leftChanged);
}

void Drop() {
    std::array<bool, kPartCount> leftChanged{};
    for (std::size_t k = 0; k < g_state.journal.count; ++k) {
        if (!g_state.done[k]) {
            leftChanged[static_cast<std::size_t>(g_state.journal.words[k].part)] = true;
        }
    }
    g_state.pending = false;
    ReportOutcome(leftChanged);
}

}  // namespace

void TakeBack(HostMemory& memory, const Journal& journal, Stopped stopped, bool undo,
              Address slotRecord) {
    g_state.journal.CopyFrom(journal);
    g_state.done.fill(false);
    g_state.residual = BalanceTable();
    g_state.stopped = stopped;
    g_state.undo = undo;
    g_state.slotRecord = slotRecord;
    g_state.pending = true;
    const os::Clock::time_point deadline = os::Now() + kDeadline;
    while (!TryRemaining(memory)) {
        if (os::Now() >= deadline) {
            return;  // pending: tried again on later passes
        }
        os::PlatformSleep(kPauseMs);
    }
    Finish(memory);
}

bool TakeBackPending() {
    return g_state.pending;
}

void ContinueTakeBack() {
    if (!g_state.pending) {
        return;
    }
    HostMemory& memory = Memory();
    const std::optional<Address> record = ResolveSlotRecord(memory);
    if (record != g_state.slotRecord) {
        Drop();
    } else if (TryRemaining(memory)) {
        Finish(memory);
    }
}

void ResetTakeBack() {
    g_state.pending = false;
}

}  // namespace pantrix
