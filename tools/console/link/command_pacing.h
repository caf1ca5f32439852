// When the next command may go to the plug-in, and which report answers which command.
//
// The plug-in takes one command per receive and drops the rest of that receive, so a command may
// go on the wire only once the one before it has been taken. The console learns that from the
// report the command causes, where no key of the game could have caused the same report (only
// "reload", "list" and "preview" have such answers: keys and pad buttons refill any setout and
// undo), and otherwise from a time-out longer than the plug-in's longest pass. Until the plug-in
// has reported once on its connection it takes no command at all (it is still loading), for as long
// as that lasts: one typed command waits on the wire meanwhile, with no time-out, and the rest are
// held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/command_parser.h"

namespace pantrix::tool {

/// What the plug-in will make of a command's bytes: its own reader's result, so that the console
/// waits for the answer of the command the plug-in carries out.
using WireCommand = ConsoleCommand;

WireCommand ReadWireCommand(std::string_view wire);

/// True when `message` (a report without "console ") is an outcome the command can cause.
bool CouldAnswer(const WireCommand& command, std::string_view message);

/// The origin of a command of another face of the console (the web page): its action number with
/// this bit set, so that it never meets the id of a "send" program.
inline constexpr std::uint64_t kFaceOrigin = std::uint64_t{1} << 63;

/// A command waiting for the wire. `origin` is 0 for a typed command, else the id of the
/// program that sent it, or kFaceOrigin and the face's action.
struct QueuedCommand {
    std::string wire;
    std::uint64_t origin = 0;
    // A refresh the page repeats by itself: the terminal prints neither it nor its answer.
    bool quiet = false;
};

class CommandPacer {
  public:
    /// `bound`: commands from other programs that may wait at once; typed ones do not count.
    explicit CommandPacer(std::size_t bound) : bound_(bound) {}

    /// No more commands from other programs are taken while this holds.
    bool Full() const { return FromOthers() >= bound_; }
    std::size_t Waiting() const { return waiting_.size(); }
    /// The waiting commands that other programs sent.
    std::size_t FromOthers() const;
    void Add(QueuedCommand command) { waiting_.push_back(std::move(command)); }
    /// Removes the waiting command of a sender that has gone; true if there was one.
    bool DropFrom(std::uint64_t origin);
    /// Everything not carried out, for when the plug-in has gone: what waits, and the command on
    /// the wire if the plug-in never started taking commands.
    std::deque<QueuedCommand> TakeAll();

    /// The next command to write, if none is in flight; it is in flight from now on.
    std::optional<QueuedCommand> Next();
    /// The command on the wire, if any.
    const QueuedCommand* InFlight() const { return flight_ ? &flight_->command : nullptr; }
    /// The plug-in has reported on this connection: it takes commands.
    bool Started() const { return started_; }
    /// The command in flight could not be written.
    void WriteFailed() { flight_.reset(); }

    struct Verdict {
        std::optional<QueuedCommand> answers;  // the command this report answers
        bool released = false;                 // the command in flight has surely been taken
        bool started = false;                  // the first report of this connection
        // Surely part of the answer to a quiet command: a report that might be a key's is not.
        bool quiet = false;
    };
    /// Each whole report, in order.
    Verdict OnReport(std::string_view message);
    /// The command in flight has had the time-out; returns it.
    std::optional<QueuedCommand> TimedOut();

  private:
    struct Flight {
        QueuedCommand command;
        WireCommand read;
        bool answered = false;
    };
    std::size_t bound_;
    std::deque<QueuedCommand> waiting_;
    std::optional<Flight> flight_;
    bool started_ = false;
    // Commands released by the time-out whose answer has not come yet, oldest first, so that a
    // late answer is still shown as theirs.
    std::deque<Flight> late_;
};

}  // namespace pantrix::tool
