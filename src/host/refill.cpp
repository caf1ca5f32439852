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

// Everything but the final pause.
void RefillSetout(HostMemory& memory, std::int32_t setout) {
    if (TakeBackPending()) {
        Report("[Pantrix] The last refill is still being taken back");
        return;
    }
    if (!IsSetoutNumber(setout)) {
        Report("[Pantrix] Setout " + std::to_string(setout) + " does not exist, refill skipped");
        return;
    }
    if (g_settings.LimitRange && !IsNearSupplyPoint()) {
        return;
    }

    const bool settle = !g_settings.NoStock;
    const std::optional<RefillAddresses> at = ResolveRefillAddresses(memory, setout);
    if (!at || !memory.Readable(at->setout, kSetoutStride)) {
        Report("[Pantrix] Save data not readable, refill skipped");
        return;
    }
    if (!RefillWritable(memory, *at, settle)) {
        Report("[Pantrix] Save data not writable, refill skipped");
        return;
    }

    const SaveMark save = MarkSave(memory, at->slotRecord);
    Snapshot snapshot;
    if (!ReadSnapshot(memory, *at, settle, snapshot)) {
        Report("[Pantrix] Save data not readable, refill skipped");
        return;
    }
    if (snapshot.name.empty()) {
        Report("[Pantrix] setout is empty");
        return;
    }

    RefillPlan plan;
    PlanRefill(snapshot, settle, plan);
    Journal& journal = g_refillJournal;
    journal.count = 0;
    journal.carried = at->carried;
    journal.storage = settle ? at->storage : 0;
    Writer writer{memory, journal};
    if (!WriteRefill(writer, *at, snapshot, plan, settle)) {
        // The last refill is this one, though it did not land: nothing is left to undo.
        ForgetUndo();
        TakeBack(memory, writer.stopped, false, save);
        return;
    }
    LogPlanLines(plan);
    // A refill that found everything as the setout has it (a key held, the same setout again)
    // wrote nothing: the last refill that changed something stays the one to undo.
    if (journal.count > 0) {
        KeepForUndo(journal, at->slotRecord, setout, snapshot.name);
    }
    Report("[Pantrix] Pantrix form Set" + std::to_string(setout) + " [" + snapshot.name + "]");
}

}  // namespace

void Refill() {
    RefillSetout(Memory(), g_currentSetout);
    os::PlatformSleep(100);
}

}  // namespace pantrix
