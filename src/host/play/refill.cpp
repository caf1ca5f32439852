#include "host/play/refill.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "config/last_setout.h"
#include "config/settings.h"
#include "console/report_texts.h"
#include "game/memory_map.h"
#include "host/camp/supply_point_rule.h"
#include "host/refill/refill_journal.h"
#include "host/refill/refill_lines.h"
#include "host/refill/refill_plan.h"
#include "host/refill/refill_read.h"
#include "host/refill/refill_writer.h"
#include "host/restore/take_back.h"
#include "host/restore/undo.h"
#include "host/save/host_addresses.h"
#include "link/console_link.h"
#include "platform/host_memory.h"
#include "platform/os.h"

namespace pantrix {
namespace {

using namespace host_map;
namespace text = report_text;

// Every entry and the trailing block already hold what the refill would write.
bool ChangesNothing(const Snapshot& snapshot, const RefillPlan& plan, bool settle) {
    return plan.carried == snapshot.carried && (!settle || plan.storage == snapshot.storage) &&
           snapshot.liveTail == snapshot.setoutTail;
}

// Everything but the final pause.
RunOutcome RefillSetout(HostMemory& memory, std::int32_t setout, RefillCause cause) {
    if (TakeBackPending()) {
        Report(std::string(text::kTakingBack));
        return RunOutcome::Refused;
    }
    if (!IsSetoutNumber(setout)) {
        Report(text::Skipped(std::string(text::kNoSuchSetout) + std::to_string(setout) +
                                 std::string(text::kDoesNotExist),
                             text::kRefill));
        return RunOutcome::Refused;
    }
    if (g_settings.LimitRange && !IsNearSupplyPoint(text::kRefill)) {
        return RunOutcome::Refused;
    }

    const bool settle = !g_settings.NoStock;
    const std::optional<RefillAddresses> at = ResolveRefillAddresses(memory, setout);
    if (at) {
        PointAddressesAt(at->slotRecord);  // the cached addresses follow the save data it writes
    }
    if (!at || !memory.Readable(at->setout, kSetoutStride)) {
        Report(text::Skipped(text::kSaveNotReadable, text::kRefill));
        return RunOutcome::Refused;
    }
    if (!RefillWritable(memory, *at, settle)) {
        Report(text::Skipped(text::kSaveNotWritable, text::kRefill));
        return RunOutcome::Refused;
    }

    const SaveMark save = MarkSave(memory, at->slotRecord);
    Snapshot snapshot;
    if (!ReadSnapshot(memory, *at, settle, snapshot)) {
        Report(text::Skipped(text::kSaveNotReadable, text::kRefill));
        return RunOutcome::Refused;
    }
    if (snapshot.name.empty()) {
        Report(std::string(text::kSetoutEmpty));
        return RunOutcome::Refused;
    }

    RefillPlan plan;
    PlanRefill(snapshot, settle, plan);
    if (cause == RefillCause::Arrival && ChangesNothing(snapshot, plan, settle)) {
        return RunOutcome::Unchanged;
    }
    Journal& journal = g_refillJournal;
    journal.count = 0;
    journal.carried = at->carried;
    journal.storage = settle ? at->storage : 0;
    Writer writer{memory, journal};
    if (!WriteRefill(writer, *at, snapshot, plan, settle)) {
        // Taken back whole, now or on a later pass, or stopped before its first store, it
        // changed nothing: the refill before it stays the one to undo (none runs while the
        // take-back is pending). Whatever it left changed makes it the last refill, and it did
        // not land: nothing is left to undo.
        TakeBack(memory, writer.stopped, false, save, ForgetUndo);
        return RunOutcome::Refused;
    }
    LogPlanLines(plan);
    // A refill that found everything as the setout has it (a key held, the same setout again)
    // wrote nothing: the last refill that changed something stays the one to undo.
    if (journal.count > 0) {
        KeepForUndo(journal, at->slotRecord, setout, snapshot.name);
    }
    Report(text::kRefilled, setout, " [", snapshot.name, "]");
    return RunOutcome::Landed;
}

}  // namespace

bool RefillWaits() {
    if (TakeBackPending()) {
        return true;
    }
    HostMemory& memory = Memory();
    const std::optional<RefillAddresses> at = IsSetoutNumber(g_currentSetout)
                                                  ? ResolveRefillAddresses(memory, g_currentSetout)
                                                  : std::nullopt;
    return at && !RefillWritable(memory, *at, !g_settings.NoStock);
}

RunOutcome Refill(RefillCause cause) {
    const RunOutcome outcome = RefillSetout(Memory(), g_currentSetout, cause);
    os::PlatformSleep(100);
    return outcome;
}

}  // namespace pantrix
