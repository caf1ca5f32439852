/*
 * Hands commands to the plug-in one at a time and tells each sender what became of its command.
 * Typed commands come in through AddTyped and those of other programs through Offer; both wait in
 * pacer_ until Pump takes the next one and writes it. That command stays in flight until a report
 * releases it or the answer timer runs out. OnReport only ends the flight, so its caller has to
 * call Pump afterwards. Origin 0 marks a typed command, and any other origin is a session id, the
 * key into senders_, which holds sessions weakly.
 */
#include "command_queue.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>

#include "commands.h"
#include "console_lines.h"
#include "escape.h"

namespace pantrix::tool {

namespace {

using Clock = std::chrono::steady_clock;

// A run of dropped or turned-away commands ends once none has come for this long.
constexpr std::chrono::seconds kQuietRun{5};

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

// The checks run in order and the first that fails supplies the one answer the sender gets before
// its session is finished. An accepted sender hears nothing yet: its answer comes from the write
// handler in Pump, or from PluginGone.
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
        problem = "the console is busy: " + std::to_string(pacer_.Waiting()) +
                  " commands are waiting for the plug-in. Try again in a few seconds.";
    }
    if (!problem.empty()) {
        // While there is room, each refusal gets its own line. Once the queue is full, only the
        // first of a run does, so a program that keeps retrying cannot flood the terminal.
        if (!pacer_.Full() || busy_.Starts(Clock::now())) {
            Status("Not sent for another program: " + problem);
        }
        session->Post(JsonText({{"ok", false}, {"error", problem}}));
        session->Finish();
        return;
    }
    // The write handler in Pump finds the session by its origin, so the entry must exist before
    // the command is queued.
    senders_[session->Id()] = session;
    session->Waiting();
    pacer_.Add(QueuedCommand{command.text, session->Id()});
    Pump();
}

// Nobody would see what the waiting command does, so it is not sent.
void CommandQueue::SenderGone(std::uint64_t id) {
    senders_.erase(id);
    // DropFrom searches only the waiting commands. One already in flight stays there and is still
    // ended by its report or time-out.
    if (pacer_.DropFrom(id) && dropped_.Starts(Clock::now())) {
        Status(
            "Dropped a command from another program that closed its connection before the "
            "command could be sent; more such are dropped without a line each.");
    }
}

CommandPacer::Verdict CommandQueue::OnReport(std::string_view text) {
    CommandPacer::Verdict verdict = pacer_.OnReport(text, Clock::now());
    // An answer does not always release the flight. A refill outcome after "default" could also
    // come from a key press, so the pacer names the command as answered but keeps it in flight
    // until the time-out.
    if (verdict.released) {
        FlightOver(*verdict.answers);
    }
    return verdict;
}

void CommandQueue::ShareReport(const std::string& json) {
    // The loop below uses lock() without a test, so expired and closed watchers have to go first.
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
    // Next gives nothing while a command is in flight, so Pump can be called at any time without
    // sending a second one.
    std::optional<QueuedCommand> next = pacer_.Next();
    if (!next) {
        return;
    }
    auto outgoing = std::make_shared<QueuedCommand>(std::move(*next));
    // The two numbers tie the timer to this connection and this write. Cancelling a timer does not
    // stop a handler that is already queued, so a late one for flight 7 must see that flights_ is
    // now 8 and do nothing.
    plugin_.Write(outgoing, [this, outgoing, generation = plugin_.Generation(),
                             flight = ++flights_](const asio::error_code& error) {
        const std::string wire = EscapeText(outgoing->wire);
        const char* origin = outgoing->origin != 0 ? " (from another program)" : "";
        const auto found = senders_.find(outgoing->origin);
        const auto session = found != senders_.end() ? found->second.lock() : nullptr;
        if (error) {
            Status("Could not send " + wire + origin + ": " + error.message());
            pacer_.WriteFailed();
            if (session) {
                senders_.erase(outgoing->origin);
                session->Post(JsonText({{"ok", false}, {"error", error.message()}}));
                session->Finish();
            }
            Pump();
            return;
        }
        Status("Sent: " + wire + origin);
        if (session) {
            session->Post(JsonText({{"ok", true}, {"sent", outgoing->wire}}));
            // "ok" says only that the command was written. As a watcher, the sender then gets the
            // reports that follow through ShareReport.
            watchers_.push_back(session);
            session->Sent(options_.sendWindow);
        }
        // The time-out counts from the finished write, so time spent waiting in the queue does not
        // use it up.
        answerTimer_.expires_after(options_.answerTimeout);
        answerTimer_.async_wait([this, generation, flight](const asio::error_code& timerError) {
            // A later flight has its own time-out.
            if (timerError || generation != plugin_.Generation() || flight != flights_) {
                return;
            }
            if (const std::optional<QueuedCommand> done = pacer_.TimedOut()) {
                FlightOver(*done);
            }
            Pump();
        });
    });
}

void CommandQueue::FlightOver(const QueuedCommand& command) {
    answerTimer_.cancel();
    if (command.origin != 0) {
        if (const auto session = SessionOf(command.origin)) {
            session->Answered();
        }
    }
}

// Looking a session up also forgets it, so a second call for the same origin gives null, as does
// an origin of 0 or a session that no longer exists.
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
    // TakeAll adds the command in flight if this connection has not reported anything yet. With
    // one in flight and two waiting, that makes three unsent; after a first report it is two.
    const std::deque<QueuedCommand> unsent = pacer_.TakeAll();
    if (!unsent.empty()) {
        Status(std::to_string(unsent.size()) + " command(s) were not sent.");
    }
    for (const QueuedCommand& command : unsent) {
        if (const auto session = SessionOf(command.origin)) {
            session->Post(
                JsonText({{"ok", false},
                          {"error", "the plug-in disconnected before the command was sent"}}));
            session->Finish();
        }
    }
    // Senders still listed have a command that was not among the unsent ones, so they are released
    // without an error.
    for (const auto& [id, sender] : senders_) {
        if (const auto session = sender.lock()) {
            session->Answered();
        }
    }
    senders_.clear();
}

void CommandQueue::Stop() {
    answerTimer_.cancel();
}

}  // namespace pantrix::tool
