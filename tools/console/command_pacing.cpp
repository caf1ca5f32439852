#include "command_pacing.h"

#include <algorithm>
#include <charconv>

#include "commands.h"

namespace pantrix::tool {

namespace {

// A key held in the game repeats its refill about every pass, well within this.
constexpr std::chrono::seconds kKeysRecent{5};
// Commands released by the time-out that may still get a late answer shown as theirs.
constexpr std::size_t kLateKept = 4;

constexpr std::string_view kResult = "[Pantrix] Pantrix form Set";

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A refill that ended without a result line says why in one of these.
bool IsRefillOutcome(std::string_view message) {
    return message.starts_with(kResult) || message == "[Pantrix] setout is empty" ||
           message == "[Pantrix] Too far away from supply point" ||
           message == "[Pantrix] The last refill is still being taken back" ||
           (message.starts_with("[Pantrix] ") &&
            (message.ends_with("refill skipped") ||
             (Contains(message, " could not be written") && !Contains(message, "undo stopped")) ||
             Contains(message, " changed by the game during the refill") ||
             Contains(message, " restore failed")));
}

bool IsUndoLine(std::string_view message) {
    return message.starts_with("[Pantrix] Undo: back to before the refill from Set") ||
           message == "[Pantrix] Undo refused: the items changed since the refill" ||
           message == "[Pantrix] Nothing to undo" ||
           (message.starts_with("[Pantrix] ") &&
            (Contains(message, "undo stopped") || message.ends_with("undo skipped")));
}

std::optional<std::int64_t> ResultSetout(std::string_view message) {
    if (!message.starts_with(kResult)) {
        return std::nullopt;
    }
    message.remove_prefix(kResult.size());
    std::int64_t value = 0;
    const auto [end, error] =
        std::from_chars(message.data(), message.data() + message.size(), value);
    if (error != std::errc() || end == message.data()) {
        return std::nullopt;
    }
    return value;
}

// The list and the preview end with a closing report that nothing else sends.
bool IsListEnd(std::string_view message) {
    constexpr std::string_view kTag = "[Pantrix] ";
    if (message == "[Pantrix] Save data not readable, list skipped") {
        return true;
    }
    if (!message.starts_with(kTag)) {
        return false;
    }
    message.remove_prefix(kTag.size());
    const std::size_t digits = message.find_first_not_of("0123456789");
    return digits > 0 && digits != std::string_view::npos &&
           message.substr(digits).starts_with(" setout");
}

std::optional<std::int64_t> PreviewEndSetout(std::string_view message) {
    constexpr std::string_view kPreview = "[Pantrix] Preview Set";
    if (!message.starts_with(kPreview)) {
        return std::nullopt;
    }
    message.remove_prefix(kPreview.size());
    std::int64_t value = 0;
    const auto [end, error] =
        std::from_chars(message.data(), message.data() + message.size(), value);
    if (error != std::errc() ||
        !std::string_view(end, message.data() + message.size()).starts_with(" done: ")) {
        return std::nullopt;
    }
    return value;
}

bool IsPreviewAnswer(const WireCommand& command, std::string_view message) {
    if (const auto setout = PreviewEndSetout(message)) {
        return command.current || *setout == command.setout;
    }
    return message == "[Pantrix] setout is empty" ||
           message == "[Pantrix] Save data not readable, preview skipped" ||
           (command.current && message.starts_with("[Pantrix] Setout ") &&
            message.ends_with(" does not exist, preview skipped"));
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
            return message == "[Pantrix] [Console] Reoload Plugin";
        case Kind::Undo:
            return IsUndoLine(message) || message == "[Pantrix] Too far away from supply point" ||
                   message == "[Pantrix] The last refill is still being taken back";
        case Kind::List:
            return IsListEnd(message);
        case Kind::Preview:
            if (!command.current &&
                (command.setout < kFirstSetout || command.setout > kLastSetout)) {
                return false;  // logged by the plug-in, never reported
            }
            return IsPreviewAnswer(command, message);
        case Kind::None:
            break;
    }
    return false;
}

// Whether a key of the game (End, Home, an undo key) could have sent the same report just now,
// from a pass that began before the plug-in took the command: then the report proves nothing.
bool CommandPacer::KeysCouldCause(const WireCommand& command, std::string_view message,
                                  PacingClock::time_point now) const {
    using Kind = ConsoleCommandKind;
    const auto recent = [now](std::optional<PacingClock::time_point> at) {
        return at && now - *at < kKeysRecent;
    };
    if (command.kind == Kind::Reload) {
        return false;  // no key reloads
    }
    if (command.kind == Kind::List || command.kind == Kind::Preview) {
        return message == "[Pantrix] setout is empty";  // no key lists or previews
    }
    if (IsUndoLine(message)) {
        return recent(undoLineAt_);
    }
    if (const auto setout = ResultSetout(message); setout && command.kind == Kind::Set) {
        // End refills the current setout, Home the default one, which shows in recent results.
        const auto seen = refilledAt_.find(*setout);
        return currentSetout_ == setout ||
               recent(seen == refilledAt_.end()
                          ? std::nullopt
                          : std::optional<PacingClock::time_point>(seen->second));
    }
    // Any refill outcome of "default" or "refill", and "setout is empty", "Too far away" and the
    // like, are what a key press gives as well.
    return true;
}

void CommandPacer::Remember(std::string_view message, PacingClock::time_point now) {
    if (const auto setout = ResultSetout(message)) {
        currentSetout_ = setout;
        refilledAt_[*setout] = now;
    } else if (IsUndoLine(message)) {
        undoLineAt_ = now;
    }
}

CommandPacer::Verdict CommandPacer::OnReport(std::string_view message,
                                             PacingClock::time_point now) {
    Verdict verdict;
    verdict.started = !started_;
    started_ = true;
    if (flight_ && !flight_->answered && CouldAnswer(flight_->read, message)) {
        verdict.answers = flight_->command;
        flight_->answered = true;
        verdict.released = !KeysCouldCause(flight_->read, message, now);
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
    // Only reports that did not answer a command tell what the keys are doing; a command's own
    // result still changes the current setout.
    if (!verdict.answers || ResultSetout(message)) {
        Remember(message, now);
    }
    if (verdict.answers && ResultSetout(message)) {
        // The answer of "set N" is no sign of a key: only the current setout moves.
        refilledAt_.erase(*ResultSetout(message));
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
