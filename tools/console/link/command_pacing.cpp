#include "link/command_pacing.h"

#include <algorithm>

#include "base/commands.h"
#include "base/report_reader.h"
#include "console/report_texts.h"

namespace pantrix::tool {

namespace {

namespace text = report_text;

// Commands released by the time-out that may still get a late answer shown as theirs.
constexpr std::size_t kLateKept = 4;

// A refill that ended without a result line says why in one of these.
bool IsRefillOutcome(const ReportReading& reading) {
    return reading.kind == ReportKind::Refilled || IsRefillRefusal(reading);
}

bool IsUndoLine(const ReportReading& reading) {
    switch (reading.kind) {
        case ReportKind::Undone:
        case ReportKind::UndoRefused:
        case ReportKind::NothingToUndo:
        case ReportKind::TooFar:
        case ReportKind::TakingBack:
            return true;
        case ReportKind::Skipped:
        case ReportKind::Stopped:
            return reading.run == text::kUndo;
        default:
            return false;
    }
}

// A run of that name that did not start or did not finish.
bool RefusedRun(const ReportReading& reading, std::string_view run) {
    return (reading.kind == ReportKind::Skipped || reading.kind == ReportKind::Stopped) &&
           reading.run == run;
}

bool SkippedFor(const ReportReading& reading, std::string_view reason, std::string_view run) {
    return reading.kind == ReportKind::Skipped && reading.run == run && reading.reason == reason;
}

// "Setout 80 does not exist, " as the reason of a skipped run.
bool NoSuchSetout(const ReportReading& reading) {
    return reading.kind == ReportKind::Skipped && reading.reason.starts_with(text::kNoSuchSetout) &&
           reading.reason.ends_with(text::kDoesNotExist);
}

// The list and the preview end with a closing report that nothing else sends.
bool IsListEnd(const ReportReading& reading) {
    return reading.kind == ReportKind::ListEnd ||
           SkippedFor(reading, text::kSaveNotReadable, text::kList);
}

bool IsPreviewAnswer(const WireCommand& command, const ReportReading& reading) {
    if (reading.kind == ReportKind::PreviewEnd) {
        return command.current || reading.number == command.setout;
    }
    // A setout number outside the save is only logged; the current one is reported.
    return reading.kind == ReportKind::SetoutEmpty ||
           SkippedFor(reading, text::kSaveNotReadable, text::kPreview) ||
           (command.current && reading.run == text::kPreview && NoSuchSetout(reading));
}

// A line of that preview's table or its closing line: only a preview sends them.
bool IsPreviewTableOf(const WireCommand& command, std::string_view message) {
    const ReportReading reading = ReadReport(message);
    return command.kind == ConsoleCommandKind::Preview &&
           (reading.kind == ReportKind::PreviewLine || reading.kind == ReportKind::PreviewEnd) &&
           (command.current || reading.number == command.setout);
}

// A setout change ends with its own line, a refusal or a stop of its run; the backup's line before
// it is not the end.
bool IsSetoutEditOutcome(ConsoleCommandKind kind, const ReportReading& reading) {
    using Kind = ConsoleCommandKind;
    const std::string_view run = kind == Kind::Save     ? text::kSave
                                 : kind == Kind::Rename ? text::kRename
                                 : kind == Kind::Copy   ? text::kCopy
                                                        : text::kRestore;
    const ReportKind landed = kind == Kind::Save     ? ReportKind::Saved
                              : kind == Kind::Rename ? ReportKind::Renamed
                              : kind == Kind::Copy   ? ReportKind::Copied
                                                     : ReportKind::Restored;
    return reading.kind == landed || reading.kind == ReportKind::TakingBack ||
           RefusedRun(reading, run);
}

}  // namespace

WireCommand ReadWireCommand(std::string_view wire) {
    return ParseConsoleCommand(wire);
}

bool CouldAnswer(const WireCommand& command, std::string_view message) {
    const ReportReading reading = ReadReport(message);
    if (reading.arrival) {
        return false;  // a run nobody asked for
    }
    using Kind = ConsoleCommandKind;
    switch (command.kind) {
        case Kind::Set:
            if (command.setout < kFirstSetout || command.setout > kLastSetout) {
                return false;  // logged by the plug-in, never reported
            }
            if (reading.kind == ReportKind::Refilled) {
                return reading.number == command.setout;
            }
            return IsRefillOutcome(reading);
        case Kind::Default:
        case Kind::Invalid:  // refills from the current setout
            return IsRefillOutcome(reading);
        case Kind::Reload:
            return reading.kind == ReportKind::Reloaded;
        case Kind::Undo:
            return IsUndoLine(reading);
        case Kind::List:
            return IsListEnd(reading);
        case Kind::Preview:
            if (!command.current &&
                (command.setout < kFirstSetout || command.setout > kLastSetout)) {
                return false;  // logged by the plug-in, never reported
            }
            return IsPreviewAnswer(command, reading);
        case Kind::Save:
        case Kind::Rename:
        case Kind::Copy:
        case Kind::Restore:
            return IsSetoutEditOutcome(command.kind, reading);
        case Kind::CampHere:
            return reading.kind == ReportKind::CampMarked ||
                   reading.kind == ReportKind::CampListed || RefusedRun(reading, text::kCamp);
        case Kind::CampForget:
            return reading.kind == ReportKind::CampForgotten || RefusedRun(reading, text::kForget);
        case Kind::Where:
            return reading.kind == ReportKind::Where || RefusedRun(reading, text::kWhere);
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
// lists, previews, changes a setout, forgets a camp or asks where.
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
            return ReadReport(message).kind == ReportKind::SetoutEmpty;
        default:
            return true;
    }
}

CommandPacer::Verdict CommandPacer::OnReport(std::string_view message) {
    Verdict verdict;
    verdict.started = !started_;
    started_ = true;
    // No key previews: the table of a quiet preview in flight is surely its answer.
    verdict.quiet = flight_ && flight_->command.quiet && IsPreviewTableOf(flight_->read, message);
    if (flight_ && !flight_->answered && CouldAnswer(flight_->read, message)) {
        verdict.answers = flight_->command;
        flight_->answered = true;
        verdict.released = !KeysCouldCause(flight_->read, message);
        verdict.quiet = verdict.quiet || (verdict.released && flight_->command.quiet);
        if (verdict.released) {
            flight_.reset();
        }
    } else {
        const auto late = std::find_if(late_.begin(), late_.end(), [message](const Flight& f) {
            return CouldAnswer(f.read, message);
        });
        if (late != late_.end()) {
            verdict.answers = late->command;
            verdict.quiet =
                verdict.quiet || (late->command.quiet && !KeysCouldCause(late->read, message));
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
