/*
 * Feeds commands from three sources, the player, the web page and "send" programs, through one
 * pacer to the plug-in. A command is added, Pump takes it from the pacer and writes it, and the
 * write's handler announces it and starts the answer timer. A report, a time-out, a failed write
 * or a lost connection ends the flight. The command's origin leads back to its sender: 0 for the
 * player, a number with the kFaceOrigin bit for the page, otherwise a session id looked up in
 * senders_. OnReport does not pump, so the next command goes out at a later Pump.
 */
#include "link/command_queue.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>

#include "base/commands.h"
#include "base/escape.h"
#include "terminal/console_lines.h"

namespace pantrix::tool {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNotStarted = "The plug-in takes commands once the save is loaded";

// A run of dropped or turned-away commands ends once none has come for this long.
constexpr std::chrono::seconds kQuietRun{5};

// Status lines tell the player's own commands from those of "send" programs and the page.
const char* FromWhom(const QueuedCommand& command) {
    if (command.origin == 0) {
        return "";
    }
    // This holds only while session ids stay clear of the kFaceOrigin bit: id 7 reads as another
    // program, kFaceOrigin | 7 as the page.
    return (command.origin & kFaceOrigin) != 0 ? " (from the web page)" : " (from another program)";
}

}  // namespace

CommandQueue::CommandQueue(asio::io_context& context, const ConsoleOptions& options,
                           const ConsoleOutput& output, PluginPort& plugin)
    : options_(options),
      output_(output),
      plugin_(plugin),
      answerTimer_(context),
      pacer_(options.waitingCommands),
      dropped_(kQuietRun),
      busy_(kQuietRun) {}

void CommandQueue::Status(const std::string& text) const {
    ShowStatus(options_, output_, text);
}

void CommandQueue::AddTyped(std::string wire) {
    pacer_.Add(QueuedCommand{std::move(wire), 0});
    Pump();
}

// The action number shares the origin with the flag bit, so it must not use that bit itself.
// Action 7 travels as kFaceOrigin | 7, and FaceSettled masks it back to 7.
void CommandQueue::AddFromFace(std::string wire, std::uint64_t action, bool quiet) {
    pacer_.Add(QueuedCommand{std::move(wire), kFaceOrigin | action, quiet});
    Pump();
}

void CommandQueue::FaceSettled(const QueuedCommand& command, bool sent) const {
    // Calling an empty std::function throws, so a console without a web page must stop at this
    // test.
    if ((command.origin & kFaceOrigin) != 0 && faceSettled_) {
        faceSettled_(command.origin & ~kFaceOrigin, sent);
    }
}

// The checks run from the line itself to the state of the link, and the first that fails gives the
// program its answer. A line that is no plug-in command is thus refused for that reason even when
// nothing is connected.
void CommandQueue::Offer(const std::shared_ptr<ControlSession>& session, std::string_view line) {
    const Command command = InterpretCommand(line);
    std::string problem;
    if (command.action == Command::Action::Refuse) {
        problem = command.text;
    } else if (command.action != Command::Action::Send) {
        problem = "only commands for the plug-in can be sent: set N, default, reload, refill, undo";
    } else if (!plugin_.Connected()) {
        problem = "the plug-in is not connected to this console";
    } else if (pacer_.Full()) {
        problem = "the console is busy: " + std::to_string(pacer_.FromOthers()) +
                  " commands from other programs are waiting for the plug-in. Try again in a "
                  "few seconds.";
    }
    if (!problem.empty()) {
        // While the queue is full, refusals get one status line per run instead of one each. The
        // program itself is answered either way.
        if (!pacer_.Full() || busy_.Starts(Clock::now())) {
            Status("Not sent for another program: " + problem);
        }
        session->Post(JsonText({{"ok", false}, {"error", problem}}));
        session->Finish();
        return;
    }
    // Registered before Pump, so that whatever settles the command can find its session by id. The
    // map holds weak pointers and does not keep a session alive.
    senders_[session->Id()] = session;
    session->Waiting();
    // Until the plug-in takes commands there is no answer time-out, so the wait is bounded here.
    // The handler carries only the id, and HeldTooLong looks at the state afresh.
    if (!pacer_.Started()) {
        session->HoldFor(options_.sendHoldLimit, [this, id = session->Id()] { HeldTooLong(id); });
    }
    pacer_.Add(QueuedCommand{command.text, session->Id()});
    Pump();
}

// Nobody would see what the waiting command does, so it is not sent.
void CommandQueue::SenderGone(std::uint64_t id) {
    senders_.erase(id);
    // The run of drops is touched only if a command was really taken out; a program that closes
    // after its command is settled does not count.
    if (pacer_.DropFrom(id) && dropped_.Starts(Clock::now())) {
        Status(
            "Dropped a command from another program that closed its connection before the "
            "command could be sent; more such are dropped without a line each.");
    }
}

void CommandQueue::HeldTooLong(std::uint64_t id) {
    // Once the plug-in has started, the command takes its normal course; if the pacer had nothing
    // to drop, there is nothing to tell the program.
    if (pacer_.Started() || !pacer_.DropFrom(id)) {
        return;
    }
    const std::string problem = "the plug-in has not started taking commands";
    Status("Not sent for another program: " + problem);
    if (const auto session = SessionOf(id)) {
        session->Post(JsonText({{"ok", false}, {"error", problem}}));
        session->Finish();
    }
}

CommandPacer::Verdict CommandQueue::OnReport(std::string_view text) {
    // Both are read before pacer_.OnReport, which can start the pacer and end the flight. The
    // command is copied because the pointer leads into the pacer's own state.
    const QueuedCommand* held = pacer_.Started() ? nullptr : pacer_.InFlight();
    const std::optional<QueuedCommand> waited = held ? std::optional(*held) : std::nullopt;
    CommandPacer::Verdict verdict = pacer_.OnReport(text);
    if (waited) {
        // The plug-in has begun taking commands, this one first: it is carried out now.
        Announce(*waited);
        // When this same report already settles the command, no timer is needed.
        if (!verdict.released) {
            ArmAnswerTimer();
        }
    }
    // Comes after Announce: the program must hear "sent" before Answered, and FlightOver takes the
    // session out of senders_, where Announce looks for it.
    if (verdict.released) {
        FlightOver(*verdict.answers);
    }
    return verdict;
}

void CommandQueue::ShareReport(const std::string& json) {
    // Gone and closed sessions are swept out first, which is why the loop below does not test
    // lock() again. A watcher stays here after its own flight is over, until its session closes.
    std::erase_if(watchers_, [](const std::weak_ptr<ControlSession>& watcher) {
        const auto session = watcher.lock();
        return !session || !session->Open();
    });
    for (const auto& watcher : watchers_) {
        watcher.lock()->Post(json);
    }
}

void CommandQueue::Pump() {
    if (!plugin_.Connected()) {
        return;
    }
    // Asked before Next() takes a command out, so the notice comes ahead of anything written.
    // PluginGone clears the flag for the next connection.
    if (!pacer_.Started() && !toldHeld_ && (pacer_.InFlight() || pacer_.Waiting() > 0)) {
        toldHeld_ = true;
        Status(std::string(kNotStarted) +
               ": until then your commands wait, and they are carried out in order after that.");
    }
    std::optional<QueuedCommand> next = pacer_.Next();
    if (!next) {
        return;
    }
    auto outgoing = std::make_shared<QueuedCommand>(std::move(*next));
    ++flights_;
    // `started` is the state when the write began. If it was true, the handler announces the
    // command; if it turned true meanwhile, OnReport has done so; if it is still false, the
    // command stays in flight unannounced.
    plugin_.Write(outgoing,
                  [this, outgoing, started = pacer_.Started()](const asio::error_code& error) {
                      if (error) {
                          Status("Could not send " + EscapeText(outgoing->wire) +
                                 FromWhom(*outgoing) + ": " + error.message());
                          // The pacer has to give up this flight before the Pump below can take
                          // the next command.
                          pacer_.WriteFailed();
                          FaceSettled(*outgoing, false);
                          if (const auto session = SessionOf(outgoing->origin)) {
                              session->Post(JsonText({{"ok", false}, {"error", error.message()}}));
                              session->Finish();
                          }
                          Pump();
                          return;
                      }
                      if (started) {
                          Announce(*outgoing);
                          ArmAnswerTimer();
                          return;
                      }
                      if (pacer_.Started()) {
                          // The first report came while this was being written: OnReport has
                          // announced it and started its session's window, which must not be
                          // stopped now.
                          return;
                      }
                      // Before its first report the plug-in takes nothing: this one is announced
                      // once that report has come (OnReport). Its program waits for it as long as
                      // the player would.
                      if (const auto session = WaitingSession(outgoing->origin)) {
                          session->Post(JsonText({{"waiting", kNotStarted}}));
                          session->OnTheWire();
                      }
                  });
}

// A quiet command skips only the status line; the page is still told. The program's "ok" is posted
// before its session joins the watchers, so it precedes any report. WaitingSession leaves the
// entry in senders_ for FlightOver.
void CommandQueue::Announce(const QueuedCommand& command) {
    if (!command.quiet) {
        Status("Sent: " + EscapeText(command.wire) + FromWhom(command));
    }
    FaceSettled(command, true);
    if (const auto session = WaitingSession(command.origin)) {
        session->Post(JsonText({{"ok", true}, {"sent", command.wire}}));
        watchers_.push_back(session);
        session->Sent(options_.sendWindow);
    }
}

// Cancelling a timer does not recall a handler that is already queued, and that one runs without
// an error. Hence the captured numbers: a time-out armed for flight 3 does nothing once flight 4
// is on the wire or the connection has changed.
void CommandQueue::ArmAnswerTimer() {
    answerTimer_.expires_after(options_.answerTimeout);
    answerTimer_.async_wait([this, generation = plugin_.Generation(),
                             flight = flights_](const asio::error_code& timerError) {
        // A later flight has its own time-out.
        if (timerError || generation != plugin_.Generation() || flight != flights_) {
            return;
        }
        if (const std::optional<QueuedCommand> done = pacer_.TimedOut()) {
            FlightOver(*done);
        }
        Pump();
    });
}

// Page commands pass the test for 0 too, but their origins are not in senders_, so nothing is
// found for them.
void CommandQueue::FlightOver(const QueuedCommand& command) {
    answerTimer_.cancel();
    if (command.origin != 0) {
        if (const auto session = SessionOf(command.origin)) {
            session->Answered();
        }
    }
}

std::shared_ptr<ControlSession> CommandQueue::WaitingSession(std::uint64_t origin) const {
    const auto found = senders_.find(origin);
    return found != senders_.end() ? found->second.lock() : nullptr;
}

// Locks the session before erasing, since erasing ends the iterator. Taking the entry out means a
// command's end is told to its program once; a second call gets null.
std::shared_ptr<ControlSession> CommandQueue::SessionOf(std::uint64_t origin) {
    const auto found = senders_.find(origin);
    if (found == senders_.end()) {
        return nullptr;
    }
    std::shared_ptr<ControlSession> session = found->second.lock();
    senders_.erase(found);
    return session;
}

void CommandQueue::PluginGone() {
    answerTimer_.cancel();
    toldHeld_ = false;
    const std::deque<QueuedCommand> unsent = pacer_.TakeAll();
    if (!unsent.empty()) {
        Status(std::to_string(unsent.size()) + " command(s) were not sent.");
    }
    // SessionOf removes each of these programs from senders_, so those left for the next loop are
    // not told of a failure: their commands had already gone out, and they only stop waiting for
    // an answer.
    for (const QueuedCommand& command : unsent) {
        FaceSettled(command, false);
        if (const auto session = SessionOf(command.origin)) {
            session->Post(
                JsonText({{"ok", false},
                          {"error", "the plug-in disconnected before the command was sent"}}));
            session->Finish();
        }
    }
    for (const auto& [id, sender] : senders_) {
        if (const auto session = sender.lock()) {
            session->Answered();
        }
    }
    senders_.clear();
}

void CommandQueue::Stop() {
    // A pending wait would keep the io_context running until the time-out.
    answerTimer_.cancel();
}

}  // namespace pantrix::tool
