#include "link/command_pacing.h"

#include <algorithm>
#include <charconv>

#include "base/commands.h"
#include "console/report_texts.h"

namespace pantrix::tool {

namespace {

namespace text = report_text;

// Commands released by the time-out that may still get a late answer shown as theirs.
constexpr std::size_t kLateKept = 4;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// "... <run> skipped" and "... <run> stopped, ..." of the given run.
bool SkippedOrStopped(std::string_view message, std::string_view run) {
    if (!message.starts_with(text::kTag)) {
        return false;
    }
    const std::string skipped = std::string(", ") + std::string(run) + std::string(text::kSkipped);
    const std::string stopped = std::string(run) + std::string(text::kStopped);
    const std::string changed = std::string(text::kChangedByGame) + std::string(run) + ", ";
    return message.ends_with(skipped) || Contains(message, changed + stopped) ||
           Contains(message, std::string(text::kNotWritten) + stopped);
}

// A refill that ended without a result line says why in one of these.
bool IsRefillOutcome(std::string_view message) {
    return message.starts_with(text::kRefilled) || message == text::kSetoutEmpty ||
           message == text::kTooFar || message == text::kTakingBack ||
           SkippedOrStopped(message, text::kRefill);
}

bool IsUndoLine(std::string_view message) {
    return message.starts_with(text::kUndone) || message.starts_with(text::kUndoneBefore) ||
           message == text::kUndoRefused || message.starts_with(text::kUndoEditRefused) ||
           message == text::kNothingToUndo || SkippedOrStopped(message, text::kUndo);
}

// A setout change ends with its own line, a refusal or a stop of its run; the backup's line
// before it is not the end.
bool IsSetoutEditOutcome(ConsoleCommandKind kind, std::string_view message) {
    using Kind = ConsoleCommandKind;
    const std::string_view run = kind == Kind::Save     ? text::kSave
                                 : kind == Kind::Rename ? text::kRename
                                 : kind == Kind::Copy   ? text::kCopy
                                                        : text::kRestore;
    const std::string_view landed = kind == Kind::Save     ? text::kSaved
                                    : kind == Kind::Rename ? text::kRenamed
                                    : kind == Kind::Copy   ? text::kCopied
                                                           : text::kRestored;
    return message.starts_with(landed) || message == text::kTakingBack ||
           SkippedOrStopped(message, run);
}

std::optional<std::int64_t> NumberAfter(std::string_view message, std::string_view prefix,
                                        std::string_view then) {
    if (!message.starts_with(prefix)) {
        return std::nullopt;
    }
    message.remove_prefix(prefix.size());
    std::int64_t value = 0;
    const auto [end, error] =
        std::from_chars(message.data(), message.data() + message.size(), value);
    if (error != std::errc() || end == message.data() ||
        !std::string_view(end, message.data() + message.size()).starts_with(then)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> ResultSetout(std::string_view message) {
    return NumberAfter(message, text::kRefilled, "");
}

// The list and the preview end with a closing report that nothing else sends.
bool IsListEnd(std::string_view message) {
    return message == text::Skipped(text::kSaveNotReadable, text::kList) ||
           NumberAfter(message, text::kTag, text::kListCount).has_value();
}

std::optional<std::int64_t> PreviewEndSetout(std::string_view message) {
    return NumberAfter(message, text::kPreviewOf, text::kPreviewDone);
}

bool IsPreviewAnswer(const WireCommand& command, std::string_view message) {
    if (const auto setout = PreviewEndSetout(message)) {
        return command.current || *setout == command.setout;
    }
    // A setout number outside the save is only logged; the current one is reported.
    return message == text::kSetoutEmpty ||
           message == text::Skipped(text::kSaveNotReadable, text::kPreview) ||
           (command.current &&
            NumberAfter(message, text::kNoSuchSetout,
                        std::string(text::kDoesNotExist) + std::string(text::kPreview))
                .has_value());
}

bool IsCampLine(std::string_view message, std::string_view done, std::string_view run) {
    return message.starts_with(done) || SkippedOrStopped(message, run);
}

// "[Pantrix] Stage 105 at [...]: ..." (a stage's line with " has " is a refusal of camp here).
bool IsWhereAnswer(std::string_view message) {
    if (SkippedOrStopped(message, text::kWhere)) {
        return true;
    }
    if (!message.starts_with(text::kStage)) {
        return false;
    }
    message.remove_prefix(text::kStage.size());
    const std::size_t digits = message.find_first_not_of("0123456789");
    return digits != 0 && digits != std::string_view::npos &&
           message.substr(digits).starts_with(text::kAt);
}

}  // namespace

WireCommand ReadWireCommand(std::string_view wire) {
    return ParseConsoleCommand(wire);
}

bool CouldAnswer(const WireCommand& command, std::string_view message) {
    using Kind = ConsoleCommandKind;
    switch (command.kind) {
        case Kind::Set:
            if (command.setout < kFirstSetout || command.setout > kLastSetout) {
                return false;  // logged by the plug-in, never reported
            }
            if (const auto setout = ResultSetout(message)) {
                return *setout == command.setout;
            }
            return IsRefillOutcome(message);
        case Kind::Default:
        case Kind::Invalid:  // refills from the current setout
            return IsRefillOutcome(message);
        case Kind::Reload:
            return message == text::kReload;
        case Kind::Undo:
            return IsUndoLine(message) || message == text::kTooFar || message == text::kTakingBack;
        case Kind::List:
            return IsListEnd(message);
        case Kind::Preview:
            if (!command.current &&
                (command.setout < kFirstSetout || command.setout > kLastSetout)) {
                return false;  // logged by the plug-in, never reported
            }
            return IsPreviewAnswer(command, message);
        case Kind::Save:
        case Kind::Rename:
        case Kind::Copy:
        case Kind::Restore:
            return IsSetoutEditOutcome(command.kind, message);
        case Kind::CampHere:
            return IsCampLine(message, text::kCampMarked, text::kCamp) ||
                   message.starts_with(text::kCampListed);
        case Kind::CampForget:
            return IsCampLine(message, text::kCampForgotten, text::kForget);
        case Kind::Where:
            return IsWhereAnswer(message);
        case Kind::None:
            break;
    }
    return false;
}

// Whether a key of the game could have sent the same report just now, from a pass that began
// before the plug-in took the command: then the report proves nothing. End refills the current
// setout, Home the default one, a setout chord or pad button any setout it is bound to, and an
// undo key or pad button undoes: the console knows none of those settings, so every refill and
// undo outcome could be a key's, and KeyMarkCamp or PadMarkCamp marks a camp. No key reloads,
// lists, previews, forgets a camp or asks where.
bool KeysCouldCause(const WireCommand& command, std::string_view message) {
    using Kind = ConsoleCommandKind;
    switch (command.kind) {
        case Kind::Reload:
        case Kind::Save:
        case Kind::Rename:
        case Kind::Copy:
        case Kind::Restore:
        case Kind::CampForget:
        case Kind::Where:
            return false;
        case Kind::List:
        case Kind::Preview:
            return message == text::kSetoutEmpty;
        default:
            return true;
    }
}

CommandPacer::Verdict CommandPacer::OnReport(std::string_view message) {
    Verdict verdict;
    verdict.started = !started_;
    started_ = true;
    if (flight_ && !flight_->answered && CouldAnswer(flight_->read, message)) {
        verdict.answers = flight_->command;
        flight_->answered = true;
        verdict.released = !KeysCouldCause(flight_->read, message);
        if (verdict.released) {
            flight_.reset();
        }
    } else {
        const auto late = std::find_if(late_.begin(), late_.end(), [message](const Flight& f) {
            return CouldAnswer(f.read, message);
        });
        if (late != late_.end()) {
            verdict.answers = late->command;
            late_.erase(late_.begin(), late + 1);  // older ones will not be answered now
        }
    }
    return verdict;
}

std::optional<QueuedCommand> CommandPacer::TimedOut() {
    if (!flight_) {
        return std::nullopt;
    }
    Flight done = std::move(*flight_);
    flight_.reset();
    if (!done.answered) {
        late_.push_back(done);
        if (late_.size() > kLateKept) {
            late_.pop_front();
        }
    }
    return done.command;
}

std::optional<QueuedCommand> CommandPacer::Next() {
    if (flight_ || waiting_.empty()) {
        return std::nullopt;
    }
    flight_ = Flight{std::move(waiting_.front()), {}, false};
    waiting_.pop_front();
    flight_->read = ReadWireCommand(flight_->command.wire);
    return flight_->command;
}

std::size_t CommandPacer::FromOthers() const {
    return static_cast<std::size_t>(std::count_if(
        waiting_.begin(), waiting_.end(), [](const QueuedCommand& c) { return c.origin != 0; }));
}

bool CommandPacer::DropFrom(std::uint64_t origin) {
    const auto found =
        std::find_if(waiting_.begin(), waiting_.end(),
                     [origin](const QueuedCommand& c) { return c.origin == origin; });
    if (found == waiting_.end()) {
        return false;
    }
    waiting_.erase(found);
    return true;
}

std::deque<QueuedCommand> CommandPacer::TakeAll() {
    std::deque<QueuedCommand> all = std::move(waiting_);
    waiting_.clear();
    if (flight_ && !started_) {
        all.push_front(flight_->command);
    }
    flight_.reset();
    started_ = false;
    late_.clear();
    return all;
}

}  // namespace pantrix::tool
