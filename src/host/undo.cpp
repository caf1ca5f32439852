/*
 * Holds one record of a refill's stores and reverses them on request. KeepForUndo fills that
 * record and a later call replaces it, so undo reaches back one refill. Undo goes through its
 * refusals first, compares all the words before its first store, then exchanges them one by one
 * while journaling its own stores. When an exchange does not go through, that second journal is
 * handed to TakeBack.
 */
#include "host/undo.h"

#include <optional>
#include <string>

#include "config/settings.h"
#include "game/memory_map.h"
#include "host/host_addresses.h"
#include "host/refill.h"
#include "host/take_back.h"
#include "link/console_link.h"
#include "platform/os.h"

namespace pantrix {
namespace {

using namespace host_map;

struct UndoRecord {
    bool held = false;
    Journal journal;
    Address slotRecord = 0;
    std::int32_t setout = 0;
    std::string name;
};

UndoRecord g_undo;

std::optional<std::uint64_t> ReadWord(HostMemory& memory, const JournalWord& word) {
    if (word.kind == WordKind::Count) {
        return memory.ReadU32(word.address);
    }
    return memory.ReadPointer(word.address);  // any 8 bytes
}

// Every word still as the refill left it; unreadable counts as changed.
bool Unchanged(HostMemory& memory, const Journal& journal) {
    for (std::size_t k = 0; k < journal.count; ++k) {
        if (ReadWord(memory, journal.words[k]) != journal.words[k].written) {
            return false;
        }
    }
    return true;
}

Exchange PutBack(HostMemory& memory, const JournalWord& word) {
    // Four bytes only: an eight-byte exchange would also compare and overwrite whatever follows
    // the count.
    if (word.kind == WordKind::Count) {
        return memory
            .CompareExchangeU32(word.address, static_cast<std::uint32_t>(word.written),
                                static_cast<std::uint32_t>(word.before))
            .outcome;
    }
    return memory.CompareExchangeU64(word.address, word.written, word.before).outcome;
}

void UndoLastRefill(HostMemory& memory) {
    if (TakeBackPending()) {
        Report("[Pantrix] The last refill is still being taken back");
        return;
    }
    if (g_settings.LimitRange && !IsNearSupplyPoint()) {
        return;
    }
    const std::optional<Address> record = ResolveSlotRecord(memory);
    // An empty optional equals no address, so a slot record that cannot be resolved ends here too.
    if (!g_undo.held || record != g_undo.slotRecord) {
        ForgetUndo();
        Report("[Pantrix] Nothing to undo");
        return;
    }
    // This refusal keeps the record, so a later undo can still run once the words match again.
    if (!Unchanged(memory, g_undo.journal)) {
        Report("[Pantrix] Undo refused: the items changed since the refill");
        return;
    }

    // The undo's own stores, so that an undo cut off partway is itself taken back.
    static Journal undone;  // kept off the worker's stack
    undone.count = 0;
    undone.storage = g_undo.journal.storage;
    for (std::size_t k = g_undo.journal.count; k-- > 0;) {
        const JournalWord& word = g_undo.journal.words[k];
        const Exchange outcome = PutBack(memory, word);
        // The game can change a word between the check above and this exchange.
        if (outcome != Exchange::Swapped) {
            TakeBack(memory, undone,
                     Stopped{word.part, outcome == Exchange::Changed ? StopReason::ChangedByGame
                                                                     : StopReason::WriteFailed},
                     true, g_undo.slotRecord);
            return;
        }
        // Added only after the swap landed, with the two values trading places: a count refilled
        // from 3 to 9 is noted here as going from 9 to 3.
        undone.Add(JournalWord{word.part, word.kind, word.address, word.written, word.before});
    }
    // Clears only the flag, so the setout and name are still there for the line below.
    ForgetUndo();
    Report("[Pantrix] Undo: back to before the refill from Set" + std::to_string(g_undo.setout) +
           " [" + g_undo.name + "]");
}

}  // namespace

void KeepForUndo(const Journal& journal, Address slotRecord, std::int32_t setout,
                 const std::string& name) {
    g_undo.held = true;
    g_undo.journal.CopyFrom(journal);
    g_undo.slotRecord = slotRecord;
    g_undo.setout = setout;
    g_undo.name = name;
}

void ForgetUndo() {
    g_undo.held = false;
}

void Undo() {
    UndoLastRefill(Memory());
    os::PlatformSleep(100);
}

}  // namespace pantrix
