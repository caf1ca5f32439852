/*
 * Reports what a refill would do, and lists the named setouts, without writing to the host.
 * PreviewRefill takes a snapshot, lets PlanRefill compute the result, and ItemChanges sums both
 * states into totals per item. ItemText prints an item and counts shortages and drops in a
 * StorageVerdict, which StorageText sums up in the last line. RefillVerdict then adds whether the
 * refill would be allowed now.
 */
#include "host/look/preview.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/last_setout.h"
#include "config/settings.h"
#include "console/report_texts.h"
#include "game/memory_map.h"
#include "host/camp/camp_distance.h"
#include "host/camp/supply_point_rule.h"
#include "host/refill/refill_plan.h"
#include "host/refill/refill_read.h"
#include "host/restore/take_back.h"
#include "host/save/host_addresses.h"
#include "link/console_link.h"
#include "platform/host_memory.h"

namespace pantrix {
namespace {

using namespace host_map;

// Only exactly 1 takes the singular: "0 items", "1 item", "2 items".
std::string Counted(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string SetoutLabel(std::int32_t setout) {
    return "Set" + std::to_string(setout);
}

// One item's totals over all its entries.
struct ItemChange {
    std::uint32_t id;
    std::int64_t carriedNow = 0;
    std::int64_t carriedAfter = 0;
    std::int64_t storageNow = 0;
    std::int64_t storageAfter = 0;
};

// The reference points into the vector and may dangle after a later addition, so it is used at
// once and not kept.
ItemChange& FindOrAddItemChange(std::vector<ItemChange>& items, std::uint32_t id) {
    for (ItemChange& item : items) {
        if (item.id == id) {
            return item;
        }
    }
    items.push_back(ItemChange{id});
    return items.back();
}

// At most 80 items: the ids of the setout's and the carried entries.
// The carried items and storage after the refill are the refill's own plan.
std::vector<ItemChange> ItemChanges(const Snapshot& snapshot, const RefillPlan& plan, bool settle) {
    std::vector<ItemChange> items;
    // Each index can add two ids at most, one planned and one carried, so the vector does not grow
    // beyond this.
    items.reserve(2 * kCarriedCount);
    for (std::uint32_t i = 0; i < kCarriedCount; ++i) {
        // An entry without an id, or with no items, holds no item, as the refill sees it.
        for (const auto& [entry, total] :
             {std::pair{plan.carried[i], &ItemChange::carriedAfter},
              std::pair{snapshot.carried[i], &ItemChange::carriedNow}}) {
            // Entries with the same id add up: two carried entries of 30 and 20 become one total
            // of 50. The member pointer says which total this entry counts toward.
            if (IsItem(entry)) {
                FindOrAddItemChange(items, entry.id).*total += entry.count;
            }
        }
    }
    // Storage changes only for items whose carried total changes.
    std::erase_if(items,
                  [](const ItemChange& item) { return item.carriedNow == item.carriedAfter; });
    // With settling off, storage totals stay 0 and are not printed.
    if (settle) {
        // The items' positions by id, so that each storage entry is one search.
        std::vector<std::pair<std::uint32_t, std::size_t>> byId;
        for (std::size_t k = 0; k < items.size(); ++k) {
            byId.emplace_back(items[k].id, k);
        }
        std::sort(byId.begin(), byId.end());
        const auto add = [&](const ItemValue& entry, std::int64_t ItemChange::*total) {
            // Pairs sort by id first, and 0 is the lowest position, so the search lands on the
            // id's own pair if there is one. An id that is not among the changed items is ignored.
            const auto found = std::lower_bound(byId.begin(), byId.end(),
                                                std::pair<std::uint32_t, std::size_t>{entry.id, 0});
            if (found != byId.end() && found->first == entry.id) {
                items[found->second].*total += entry.count;
            }
        };
        for (std::uint32_t j = 0; j < kStorageCount; ++j) {
            // The two states are looked up separately, so the totals hold even if an entry has
            // another id in the plan.
            add(snapshot.storage[j], &ItemChange::storageNow);
            add(plan.storage[j], &ItemChange::storageAfter);
        }
    }
    return items;
}

// Counts kinds of item, not units: one item that is 5 short adds 1.
struct StorageVerdict {
    std::int64_t shortItems = 0;
    std::int64_t droppedItems = 0;
};

// Also counts into `verdict`, so it has to run for all items before StorageText is asked.
std::string ItemText(const ItemChange& item, bool settle, StorageVerdict& verdict) {
    std::string text = "item " + std::to_string(item.id) + " " + std::to_string(item.carriedNow) +
                       " -> " + std::to_string(item.carriedAfter);
    if (!settle) {
        return text;
    }
    text +=
        " (storage " + std::to_string(item.storageNow) + " -> " + std::to_string(item.storageAfter);
    // What storage should give (negative: take back), against what it does.
    const std::int64_t asked = item.carriedAfter - item.carriedNow;
    const std::int64_t given = item.storageNow - item.storageAfter;
    // Carried 5 -> 20 asks 15; storage 10 -> 0 gives 10, so the text says 5 short.
    if (asked > given && asked > 0) {
        text += ": " + std::to_string(asked - given) + " short";
        ++verdict.shortItems;
    } else if (asked < given && asked < 0) {
        // Both numbers are negative here: carried 20 -> 5 asks -15, storage 90 -> 99 gives -9, so
        // 6 are dropped.
        text += ": " + std::to_string(given - asked) + " dropped";
        ++verdict.droppedItems;
    }
    return text + ")";
}

// The first refusal the refill would give now, in its words, or that it would run. `tooFar`: the
// refusal is the supply point rule's, what it read in `look`.
std::string RefillVerdict(bool known, bool playing, bool writable, SupplyPointLook& look,
                          bool& tooFar) {
    // The order of these tests decides which refusal is named when several hold.
    if (!known) {
        return std::string(report_text::kVerdictNotKnown);
    }
    if (!playing) {
        return std::string(report_text::kVerdictNotPlaying);
    }
    if (TakeBackPending()) {
        return std::string(report_text::kVerdictTakingBack);
    }
    // `look` is filled in only if the earlier tests pass. `tooFar` is set in one case alone, so
    // the caller adds no hint to another refusal.
    switch (CheckSupplyPoint(look)) {
        case SupplyPointVerdict::Allowed:
            break;
        case SupplyPointVerdict::TooFar:
            tooFar = true;
            return std::string(report_text::kVerdictTooFar);
        case SupplyPointVerdict::StageUnreadable:
            return std::string(report_text::kVerdictStageNotReadable);
        case SupplyPointVerdict::PositionUnreadable:
            return std::string(report_text::kVerdictPositionNotReadable);
    }
    if (!writable) {
        return std::string(report_text::kVerdictNotWritable);
    }
    return std::string(report_text::kVerdictAllowed);
}

std::string StorageText(bool settle, const StorageVerdict& verdict) {
    if (!settle) {
        return "NoStock is on, storage is not touched";
    }
    // Shortages and drops can occur in the same preview for different items; the drops are then
    // appended to the shortage.
    std::string text = verdict.shortItems == 0
                           ? std::string("storage has enough")
                           : "storage short for " + Counted(verdict.shortItems, "item", "items");
    if (verdict.droppedItems > 0) {
        text += ", " + Counted(verdict.droppedItems, "item", "items") + " dropped";
    }
    return text;
}

}  // namespace

void ListSetouts() {
    HostMemory& memory = Memory();
    static Snapshot snapshot;  // kept off the worker's stack
    // Lines are held back until every setout has been read, so a failure halfway gives the skip
    // line alone and not part of a list.
    std::vector<std::string> reports;
    // The chain is resolved once; each setout is read as a refill from it would read the save.
    std::optional<RefillAddresses> at = ResolveRefillAddresses(memory, 0);
    for (std::uint32_t n = 0; n < kSetoutCount; ++n) {
        const auto setout = static_cast<std::int32_t>(n);
        if (at) {
            // Only the setout's address changes from round to round; the slot record stays the one
            // resolved above.
            at->setout = SetoutAddress(at->slotRecord, setout);
        }
        // False leaves storage out, which the list has no use for.
        if (!at || !ReadSnapshot(memory, *at, false, snapshot)) {
            Report(report_text::Skipped(report_text::kSaveNotReadable, report_text::kList));
            return;
        }
        if (snapshot.name.empty()) {
            continue;
        }
        std::int64_t entries = 0;
        std::int64_t items = 0;
        // Counted as the refill gives them.
        for (const ItemValue& entry : snapshot.setout) {
            const ItemValue given = GivenBySetout(entry);
            entries += IsItem(given) ? 1 : 0;
            items += given.count;
        }
        reports.push_back("[Pantrix] " + SetoutLabel(setout) + " [" + snapshot.name + "] " +
                          Counted(entries, "entry", "entries") + ", " +
                          Counted(items, "item", "items") +
                          (setout == g_currentSetout ? " (current)" : ""));
    }
    for (std::string& report : reports) {
        Report(std::move(report));
    }
    // The number is that of the setouts listed, without the unnamed ones. The current setout is
    // told even if it is not among them.
    Report(std::string(report_text::kTag) + std::to_string(reports.size()) +
           std::string(report_text::kListCount) + (reports.size() == 1 ? "" : "s") + ", current " +
           SetoutLabel(g_currentSetout));
}

// A refused preview ends with one line: first the setout number is checked, then the save's
// readability, then the name.
void PreviewRefill(std::int32_t setout, bool playing, bool known) {
    if (!IsSetoutNumber(setout)) {
        Report(report_text::Skipped(std::string(report_text::kNoSuchSetout) +
                                        std::to_string(setout) +
                                        std::string(report_text::kDoesNotExist),
                                    report_text::kPreview));
        return;
    }
    HostMemory& memory = Memory();
    const bool settle = !g_settings.NoStock;
    static Snapshot snapshot;  // kept off the worker's stack
    const std::optional<RefillAddresses> at = ResolveRefillAddresses(memory, setout);
    if (!at || !ReadSnapshot(memory, *at, settle, snapshot)) {
        Report(report_text::Skipped(report_text::kSaveNotReadable, report_text::kPreview));
        return;
    }
    if (snapshot.name.empty()) {
        Report(std::string(report_text::kSetoutEmpty));
        return;
    }
    // Static like the snapshot, so both are overwritten by the next preview and calls must not
    // overlap.
    static RefillPlan plan;
    PlanRefill(snapshot, settle, plan);
    const std::vector<ItemChange> items = ItemChanges(snapshot, plan, settle);

    const std::string label = std::string(report_text::kPreviewOf) + std::to_string(setout);
    StorageVerdict verdict;
    std::string report = label + " [" + snapshot.name + "]:";
    if (items.empty()) {
        report += " no item changes";
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
        // Sends the full line and starts another. If the limit were 10, 25 items would take three
        // reports, the breaks falling at k = 10 and k = 20.
        if (k > 0 && k % kPreviewItemsPerReport == 0) {
            Report(std::move(report));
            report = label + " continued:";
        }
        // The same remainder picks the separator, so the first item of a continued line gets a
        // space and no comma.
        report +=
            (k % kPreviewItemsPerReport == 0 ? " " : ", ") + ItemText(items[k], settle, verdict);
    }
    Report(std::move(report));
    SupplyPointLook look;
    bool tooFar = false;
    // Comes after the loop, which has filled `verdict`. RefillVerdict fills `look` and `tooFar`
    // during this statement, so the hint has to wait for the next one.
    Report(label + std::string(report_text::kPreviewDone) + StorageText(settle, verdict) + "; " +
           RefillVerdict(known, playing, RefillWritable(memory, *at, settle), look, tooFar));
    if (std::string hint = tooFar ? TooFarHint(look.stage, look.position) : ""; !hint.empty()) {
        Report(std::move(hint));
    }
}

}  // namespace pantrix
