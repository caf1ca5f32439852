#include "host/refill/refill_writer.h"

#include <cstddef>
#include <cstdint>

#include "game/memory_map.h"
#include "host/save/slot_watch.h"

namespace pantrix {
namespace {

using namespace host_map;

template <std::size_t N>
bool StoreEntries(Writer& writer, Part part, Address first, const std::array<ItemValue, N>& now,
                  const std::array<ItemValue, N>& final) {
    for (std::size_t k = 0; k < N; ++k) {
        if (now[k] != final[k] && !writer.Store(part, first + k * sizeof(ItemEntry),
                                                PackEntry(now[k]), PackEntry(final[k]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool Writer::Store(Part part, Address word, std::uint64_t before, std::uint64_t written) {
    // The bound covers the largest refill; were it ever met, the run stops before a store it
    // could not take back.
    // Nor is anything written once the player object has gone (the title screen): the save may
    // be left for another.
    const Exchange outcome = journal.Full() || !PlayerObjectPresent()
                                 ? Exchange::Failed
                                 : memory.CompareExchangeU64(word, before, written).outcome;
    if (outcome != Exchange::Swapped) {
        stopped = Stopped{part, outcome == Exchange::Changed ? StopReason::ChangedByGame
                                                             : StopReason::WriteFailed};
        return false;
    }
    journal.Add(JournalRecord{word, before, written, part});
    return true;
}

bool WriteRefill(Writer& writer, const RefillAddresses& at, const Snapshot& snapshot,
                 const RefillPlan& plan, bool settle) {
    if ((settle &&
         !StoreEntries(writer, Part::Storage, at.storage, snapshot.storage, plan.storage)) ||
        !StoreEntries(writer, Part::Carried, at.carried, snapshot.carried, plan.carried)) {
        return false;
    }
    for (std::size_t k = 0; k < snapshot.liveTail.size(); ++k) {
        if (snapshot.liveTail[k] != snapshot.setoutTail[k] &&
            !writer.Store(Part::Tail, at.liveTail + k * 8, snapshot.liveTail[k],
                          snapshot.setoutTail[k])) {
            return false;
        }
    }
    return true;
}

}  // namespace pantrix
