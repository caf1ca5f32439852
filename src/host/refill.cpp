/*
 * Runs one refill of the current setout, from its checks to its report. RefillSetout refuses early
 * while nothing has been written, then takes a snapshot, works out every final value from it and
 * hands both to the writer. Each store lands in the shared g_refillJournal, which afterwards feeds
 * either the take-back of a stopped run or the undo record of a landed one. That is why no run may
 * start while a take-back is pending.
 */
#include "host/refill.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "config/last_setout.h"
#include "config/settings.h"
#include "game/memory_map.h"
#include "host/host_addresses.h"
#include "host/refill_journal.h"
#include "host/refill_lines.h"
#include "host/refill_plan.h"
#include "host/refill_read.h"
#include "host/refill_writer.h"
#include "host/take_back.h"
#include "host/undo.h"
#include "link/console_link.h"
#include "platform/host_memory.h"
#include "platform/os.h"

namespace pantrix {
namespace {

using namespace host_map;

bool ReadableAndWritable(HostMemory& memory, Address address, std::size_t size) {
    return memory.Readable(address, size) && memory.Writable(address, size);
}

// Every entry and the trailing block already hold what the refill would write.
bool ChangesNothing(const Snapshot& snapshot, const RefillPlan& plan, bool settle) {
    // PlanRefill leaves plan.storage unfilled when it does not settle, so storage is compared only
    // with `settle`.
    return plan.carried == snapshot.carried && (!settle || plan.storage == snapshot.storage) &&
           snapshot.liveTail == snapshot.setoutTail;
}

// Everything but the final pause.
RunOutcome RefillSetout(HostMemory& memory, std::int32_t setout, RefillCause cause) {
    if (TakeBackPending()) {
        Report("[Pantrix] The last refill is still being taken back");
        return RunOutcome::Refused;
    }
    // Must come before the addresses are resolved: SetoutAddress multiplies this number by the
    // stride without a range check.
    if (!IsSetoutNumber(setout)) {
        Report("[Pantrix] Setout " + std::to_string(setout) + " does not exist, refill skipped");
        return RunOutcome::Refused;
    }
    if (g_settings.LimitRange && !IsNearSupplyPoint()) {
        return RunOutcome::Refused;
    }

    const bool settle = !g_settings.NoStock;
    const std::optional<RefillAddresses> at = ResolveRefillAddresses(memory, setout);
    if (!at || !memory.Readable(at->setout, kSetoutStride)) {
        Report("[Pantrix] Save data not readable, refill skipped");
        return RunOutcome::Refused;
    }
    // Tested before the first store, so a range already known to be unwritable costs no take-back.
    // Storage counts only when settling: with NoStock on, unwritable storage does not block the
    // refill.
    if (!ReadableAndWritable(memory, at->carried, kCarriedBytes) ||
        (settle && !ReadableAndWritable(memory, at->storage, kStorageBytes)) ||
        !ReadableAndWritable(memory, at->liveTail, kTailSize)) {
        Report("[Pantrix] Save data not writable, refill skipped");
        return RunOutcome::Refused;
    }

    Snapshot snapshot;
    if (!ReadSnapshot(memory, *at, settle, snapshot)) {
        Report("[Pantrix] Save data not readable, refill skipped");
        return RunOutcome::Refused;
    }
    // The name alone decides. Without this stop, a setout with no name and no items would plan
    // every carried entry empty and clear what the player carries.
    if (snapshot.name.empty()) {
        Report("[Pantrix] setout is empty");
        return RunOutcome::Refused;
    }

    RefillPlan plan;
    PlanRefill(snapshot, settle, plan);
    // Has to stay ahead of ForgetUndo: an arrival that would change nothing leaves the previous
    // refill's undo record usable.
    if (cause == RefillCause::Arrival && ChangesNothing(snapshot, plan, settle)) {
        return RunOutcome::Unchanged;
    }
    // From here on the last refill is this one, landed or not.
    ForgetUndo();
    Journal& journal = g_refillJournal;
    journal.count = 0;
    journal.storage = settle ? at->storage : 0;
    Writer writer{memory, journal};
    if (!WriteRefill(writer, *at, snapshot, plan, settle)) {
        TakeBack(memory, writer.stopped, false, at->slotRecord);
        return RunOutcome::Refused;
    }
    LogPlanLines(plan);
    KeepForUndo(journal, at->slotRecord, setout, snapshot.name);
    Report("[Pantrix] Pantrix form Set" + std::to_string(setout) + " [" + snapshot.name + "]");
    return RunOutcome::Landed;
}

}  // namespace

RunOutcome Refill(RefillCause cause) {
    // The setout number is read once and passed down, so the checks, the addresses and the report
    // all use the same one. The pause below follows every outcome, refusals included.
    const RunOutcome outcome = RefillSetout(Memory(), g_currentSetout, cause);
    os::PlatformSleep(100);
    return outcome;
}

}  // namespace pantrix
