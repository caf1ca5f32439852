/*
 * Turns one message of the plug-in into a reading: its kind, the setout or slot number or run it
 * names, and whether the text is whole or could still go on. ReadReport strips the tag and an
 * arrival's lead, then tries one small reader per form of report until one accepts. The readers
 * take the remaining text by value and share one reading, so a reader that declines must leave
 * that reading as it found it. The two predicates at the end work on a finished reading and look
 * only at its kind and, for refills, its run.
 */
#include "base/report_reader.h"

#include <charconv>
#include <string>

#include "base/commands.h"
#include "console/report_texts.h"
#include "game/memory_map.h"

namespace pantrix::tool {

namespace {

namespace text = report_text;

// The texts are read after the tag (and after an arrival's lead).
constexpr std::string_view Untagged(std::string_view tagged) {
    // Cuts by length without comparing, so it is only for texts that carry the tag; substr throws
    // on one shorter than the tag.
    return tagged.substr(text::kTag.size());
}

// The view moves on only when the prefix matches, so a failed try can be followed by another on
// the same text.
bool TakePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

// Reads decimal digits and leaves the view untouched on failure. No digits, a sign and a value too
// large for 64 bits all give nothing.
std::optional<std::int64_t> TakeNumber(std::string_view& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars itself would accept a minus, hence the check of the first character. Empty text
    // has already failed by then, so front() is not reached on it.
    if (error != std::errc() || end == text.data() || text.front() == '-' || text.front() == '+') {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

// A number at the end of a report is whole once another digit would leave the range it is in.
bool CannotGrow(std::int64_t number, std::int64_t largest) {
    // With 79 as the largest, 79 / 10 is 7: an 8 is whole because 80 is out of range, while a 7
    // might be the start of 70 to 79. A 0 is whole because a number is not written with a leading
    // zero.
    return number == 0 || number > largest / 10;
}

// "SetN" then `then`: N.
std::optional<std::int64_t> TakeSetout(std::string_view& text, std::string_view then) {
    // Works on a copy, so that a number without the expected text after it consumes nothing.
    std::string_view rest = text;
    const auto number = TakeNumber(rest);
    if (!number || !TakePrefix(rest, then)) {
        return std::nullopt;
    }
    text = rest;
    return number;
}

// "3 entries" or "1 entry".
bool TakeCount(std::string_view& text, std::string_view one, std::string_view many) {
    // May have consumed the number when it fails; the callers then give up on their own copy of
    // the text. The noun must agree: "1 entries" is declined.
    const auto n = TakeNumber(text);
    return n && TakePrefix(text, " ") && TakePrefix(text, *n == 1 ? one : many);
}

// "Set5 [Hunting kit] 12 entries, 143 items (current)"; whole only with " (current)", since any
// other line could still get it.
bool ReadListLine(std::string_view rest, ReportReading& reading) {
    if (!TakePrefix(rest, "Set")) {
        return false;
    }
    const auto number = TakeSetout(rest, " [");
    // Searched from the end because a name may itself hold "] "; the counts after the name cannot.
    const std::size_t close = rest.rfind("] ");
    if (!number || close == std::string_view::npos) {
        return false;
    }
    rest.remove_prefix(close + 2);
    if (!TakeCount(rest, "entry", "entries") || !TakePrefix(rest, ", ") ||
        !TakeCount(rest, "item", "items")) {
        return false;
    }
    if (!rest.empty() && rest != " (current)") {
        return false;
    }
    reading.kind = ReportKind::ListLine;
    reading.number = number;
    reading.whole = !rest.empty();
    return true;
}

// "2 setouts, current Set5"
bool ReadListEnd(std::string_view rest, ReportReading& reading) {
    if (!TakeCount(rest, "setout", "setouts") || !TakePrefix(rest, ", current Set")) {
        return false;
    }
    const auto current = TakeNumber(rest);
    if (!current || !rest.empty()) {
        return false;
    }
    reading.kind = ReportKind::ListEnd;
    reading.number = current;
    // "current Set12" is whole, but "current Set5" is not, since the text could still become
    // "Set50".
    reading.whole = CannotGrow(*current, kLastSetout);
    return true;
}

bool ReadPreview(std::string_view rest, ReportReading& reading) {
    if (!TakePrefix(rest, Untagged(text::kPreviewOf))) {
        return false;
    }
    const auto number = TakeNumber(rest);
    if (!number) {
        return false;
    }
    reading.number = number;
    if (TakePrefix(rest, text::kPreviewDone)) {
        reading.kind = ReportKind::PreviewEnd;
        // The closing rule counts only after "; " with something before it. The size check also
        // keeps the subtraction below from wrapping around on a short text.
        for (std::string_view rule : text::kPreviewRules) {
            if (rest.ends_with(rule) && rest.size() > rule.size() + 2 &&
                rest.substr(rest.size() - rule.size() - 2, 2) == "; ") {
                reading.whole = true;
            }
        }
        return true;
    }
    if (rest.starts_with(" [") || rest.starts_with(" continued:")) {
        // At most 8 items a line: a line may always go on with the next item.
        reading.kind = ReportKind::PreviewLine;
        return true;
    }
    // The number was stored before the form was certain; left in place, it would show up in the
    // reading of whichever reader accepts the line next.
    reading.number.reset();
    return false;
}

// "<reason>, <run> skipped"
bool ReadSkipped(std::string_view message, std::string_view rest, ReportReading& reading) {
    // `rest` must be a view into `message`, because the reason's length is worked out from the
    // distance between their data pointers.
    if (!rest.ends_with(text::kSkipped)) {
        return false;
    }
    const std::string_view before = rest.substr(0, rest.size() - text::kSkipped.size());
    const std::size_t comma = before.rfind(", ");
    // The run has to be a single, non-empty word, which keeps other sentences that end the same
    // way from being taken for a skipped run.
    if (comma == std::string_view::npos || comma + 2 == before.size() ||
        before.find(' ', comma + 2) != std::string_view::npos) {
        return false;
    }
    reading.kind = ReportKind::Skipped;
    reading.run = before.substr(comma + 2);
    // Counts from the start of the message, so the reason keeps the tag and any arrival lead that
    // `rest` has lost. The 2 added below keeps the ", " as well.
    const std::size_t reasonEnd = static_cast<std::size_t>(before.data() - message.data()) + comma;
    reading.reason = message.substr(0, reasonEnd + 2);
    reading.whole = true;
    return true;
}

// "<part> changed by the game during the <run>, <run> stopped, <what was left>"
bool ReadStopped(std::string_view rest, ReportReading& reading) {
    const std::size_t stopped = rest.find(text::kStopped);
    if (stopped == std::string_view::npos) {
        return false;
    }
    const std::string_view before = rest.substr(0, stopped);
    const std::size_t comma = before.rfind(", ");
    if (comma == std::string_view::npos) {
        return false;
    }
    reading.kind = ReportKind::Stopped;
    reading.run = before.substr(comma + 2);
    // The kind and run are known as soon as the run is named, but the line is whole only with one
    // of the two closings about what was left.
    reading.whole = rest.ends_with(text::kMemoryBack) || rest.ends_with(text::kLeftChanged);
    return true;
}

// A line that ends with a setout's name in brackets.
bool ReadNamed(std::string_view rest, std::string_view prefix, bool numbered, ReportKind kind,
               ReportReading& reading) {
    if (!TakePrefix(rest, Untagged(prefix))) {
        return false;
    }
    // Nothing is stored until both prefix and number have matched, so the next reader starts from
    // a clean reading.
    if (numbered) {
        const auto number = TakeSetout(rest, " [");
        if (!number) {
            return false;
        }
        reading.number = number;
    }
    reading.kind = kind;
    if (kind == ReportKind::Copied || kind == ReportKind::Restored) {
        return true;  // what follows the name is not known here: the next start ends it
    }
    // Until "] to [" has arrived, a bracket at the end may belong to the old name and must not
    // count as the report's end.
    if (kind == ReportKind::Renamed && rest.find("] to [") == std::string_view::npos) {
        return true;  // the new name is still to come
    }
    if (kind == ReportKind::CampListed) {
        reading.whole = rest.ends_with(text::kIsInReach);
        return true;
    }
    // A name may hold "]", but the plug-in writes each report in one piece: at the end of what
    // one receive returned, a closing bracket is the report's end.
    reading.whole = rest.ends_with("]");
    return true;
}

}  // namespace

// Text without the tag gives an untouched reading. A tagged text of no known form still comes back
// with its arrival flag set.
ReportReading ReadReport(std::string_view message) {
    ReportReading reading;
    std::string_view rest = message;
    if (!TakePrefix(rest, text::kTag)) {
        return reading;
    }
    reading.arrival = TakePrefix(rest, text::kArrivalLead);
    const struct {
        std::string_view text;
        ReportKind kind;
    } fixed[] = {
        {text::kSetoutEmpty, ReportKind::SetoutEmpty},
        {text::kTooFar, ReportKind::TooFar},
        {text::kTakingBack, ReportKind::TakingBack},
        {text::kReload, ReportKind::Reloaded},
        {text::kUndoRefused, ReportKind::UndoRefused},
        {text::kNothingToUndo, ReportKind::NothingToUndo},
    };
    // These must match in full, so a fixed text that is still incomplete, or has more after it,
    // falls through to the readers below.
    for (const auto& one : fixed) {
        if (rest == Untagged(one.text)) {
            reading.kind = one.kind;
            reading.whole = true;
            return reading;
        }
    }
    // The chain stops at the first reader that accepts, so the order decides when a line would fit
    // more than one form.
    if (ReadNamed(rest, text::kRefilled, true, ReportKind::Refilled, reading) ||
        ReadNamed(rest, text::kUndone, true, ReportKind::Undone, reading) ||
        ReadNamed(rest, text::kUndoneBefore, false, ReportKind::Undone, reading) ||
        ReadPreview(rest, reading) || ReadListEnd(rest, reading) || ReadListLine(rest, reading) ||
        ReadSkipped(message, rest, reading) || ReadStopped(rest, reading)) {
        return reading;
    }
    // "Undo refused: Set7 changed since the save": whole once it names the change it undid.
    if (std::string_view refused = rest; TakePrefix(refused, Untagged(text::kUndoEditRefused)) &&
                                         refused.find(text::kChangedSince) != refused.npos) {
        reading.kind = ReportKind::UndoRefused;
        // The flag gathers over the four runs: one matching ending is enough, and a later mismatch
        // does not clear it.
        for (std::string_view run : {text::kSave, text::kRename, text::kCopy, text::kRestore}) {
            reading.whole = reading.whole ||
                            refused.ends_with(std::string(text::kChangedSince) + std::string(run));
        }
        return reading;
    }
    std::string_view slot = rest;
    if (TakePrefix(slot, Untagged(text::kLoadedSlot))) {
        // A slot line with a missing number or trailing text keeps its kind unset, and no later
        // form is tried on it.
        if (const auto number = TakeNumber(slot); number && slot.empty()) {
            reading.kind = ReportKind::SaveLoaded;
            reading.number = number;
            // Slots count from 0, so the largest number is one less than their count.
            reading.whole = CannotGrow(*number, host_map::kSlotCount - 1);
        }
        return reading;
    }
    if (ReadNamed(rest, text::kCampMarked, false, ReportKind::CampMarked, reading) ||
        ReadNamed(rest, text::kCampListed, false, ReportKind::CampListed, reading) ||
        ReadNamed(rest, text::kCampForgotten, false, ReportKind::CampForgotten, reading) ||
        ReadNamed(rest, text::kSaved, true, ReportKind::Saved, reading) ||
        ReadNamed(rest, text::kRenamed, true, ReportKind::Renamed, reading) ||
        ReadNamed(rest, text::kCopied, true, ReportKind::Copied, reading) ||
        ReadNamed(rest, text::kRestored, true, ReportKind::Restored, reading)) {
        return reading;
    }
    // " at [" tells a position line from the hint further down, which can start with the same
    // words.
    if (rest.starts_with(Untagged(text::kStage)) && rest.find(" at [") != rest.npos) {
        reading.kind = ReportKind::Where;
        // A closing parenthesis ends the line only if the nearest camp has been named; otherwise
        // it proves nothing.
        reading.whole = rest.ends_with(text::kCampInReach) || rest.ends_with(text::kNoCampListed) ||
                        rest.ends_with(text::kNoRuleHere) ||
                        (rest.find(text::kNearestCamp) != rest.npos && rest.ends_with(")"));
        return reading;
    }
    // The hint after a refusal for distance: nothing follows its closing words.
    reading.whole = (rest.starts_with(Untagged(text::kNearestCampOf)) && rest.ends_with(")")) ||
                    (rest.starts_with(Untagged(text::kStage)) && rest.ends_with(text::kNoCampHint));
    return reading;
}

// Skipped and stopped reports also occur for other runs, so those two kinds count only when the
// run named is the refill.
bool IsRefillRefusal(const ReportReading& reading) {
    switch (reading.kind) {
        case ReportKind::SetoutEmpty:
        case ReportKind::TooFar:
        case ReportKind::TakingBack:
            return true;
        case ReportKind::Skipped:
        case ReportKind::Stopped:
            return reading.run == text::kRefill;
        default:
            return false;
    }
}

// Covers what IsRefillRefusal accepts, plus skipped or stopped runs of any name and the two undo
// answers. A new refusing kind has to be added here, as the default is false.
bool IsRefusal(const ReportReading& reading) {
    switch (reading.kind) {
        case ReportKind::SetoutEmpty:
        case ReportKind::TooFar:
        case ReportKind::TakingBack:
        case ReportKind::Skipped:
        case ReportKind::Stopped:
        case ReportKind::UndoRefused:
        case ReportKind::NothingToUndo:
            return true;
        default:
            return false;
    }
}

}  // namespace pantrix::tool
