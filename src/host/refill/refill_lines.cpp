/*
 * Turns the results of a refill or undo into text. LogPlanLines walks the plan's lines after a
 * landed refill, while ReportStopped folds the parts and item balances left over from a stopped
 * run into a single line. Its return value follows the same test as the wording, so the caller and
 * the player are told the same thing.
 */
#include "host/refill/refill_lines.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/report_texts.h"
#include "link/console_link.h"
#include "log/log.h"

namespace pantrix {
namespace {

// Both tables are indexed by the value of Part, so their order must match the enum: these open the
// line, kPartNames go inside its list.
constexpr std::array<const char*, kPartCount> kPartSubjects{"Storage", "Carried items",
                                                            "Trailing block"};
constexpr std::array<const char*, kPartCount> kPartNames{"storage", "carried items",
                                                         "trailing block"};

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // The last name is tested before the comma case, so with two names k = 1 gives " and " and
        // no comma appears. No names give an empty string.
        list += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
    }
    return list;
}

}  // namespace

void LogPlanLines(const RefillPlan& plan) {
    // Entries past lineCount are not set by the plan. A refill that does not settle has a
    // lineCount of 0 and logs nothing here.
    for (std::size_t k = 0; k < plan.lineCount; ++k) {
        const PlanLine& line = plan.lines[k];
        // In parts: the line is built where a failure cannot reach the refill that keeps its undo.
        LogLed(line.amount < 0 ? "[Pantrix] NotEnough " : "[Pantrix] NewItem ",
               static_cast<std::int32_t>(line.id), " c ", static_cast<std::int32_t>(line.amount));
    }
}

bool ReportStopped(Stopped stopped, bool undo, const std::array<bool, kPartCount>& partsLeft,
                   const BalanceTable& made) {
    std::vector<std::string> parts;
    for (std::size_t part = 0; part < kPartCount; ++part) {
        if (partsLeft[part]) {
            parts.push_back(kPartNames[part]);
        }
    }
    std::vector<std::string> items;
    for (const BalanceTable::Entry& left : made.Entries()) {
        // A zero amount means the changes to that item cancelled out, so it is not listed.
        if (left.amount != 0) {
            // std::to_string writes the minus sign itself but no plus, so only gains get one
            // added: 3 becomes "+3", -2 stays "-2".
            items.push_back("item " + std::to_string(static_cast<std::int32_t>(left.id)) + " " +
                            (left.amount > 0 ? "+" : "") + std::to_string(left.amount));
        }
    }
    // With storage left over and item 15 up by 3, this reads "restore failed: storage, item 15 +3
    // left changed".
    std::string outcome;
    if (parts.empty() && items.empty()) {
        outcome = "memory is back as it was";
    } else if (items.empty()) {
        outcome = "restore failed: " + Listed(parts) + " left changed";
    } else if (parts.empty()) {
        outcome = Listed(items) + " left changed";
    } else {
        outcome = "restore failed: " + Listed(parts) + ", " + Listed(items) + " left changed";
    }
    const std::string run(undo ? report_text::kUndo : report_text::kRefill);
    const std::string what = stopped.reason == StopReason::ChangedByGame
                                 ? std::string(report_text::kChangedByGame) + run + ", "
                                 : std::string(report_text::kNotWritten);
    Report(std::string(report_text::kTag) + kPartSubjects[static_cast<std::size_t>(stopped.part)] +
           what + run + std::string(report_text::kStopped) + outcome);
    return parts.empty() && items.empty();
}

}  // namespace pantrix
