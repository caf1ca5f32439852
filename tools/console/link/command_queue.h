// Commands on their way to the plug-in, typed or from "send": they wait their turn, go out one at
// a time, and the programs that sent them hear what became of them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <asio.hpp>

#include "base/connections.h"
#include "base/console_options.h"
#include "control/control_session.h"
#include "link/command_pacing.h"
#include "link/plugin_port.h"

namespace pantrix::tool {

class CommandQueue {
  public:
    CommandQueue(asio::io_context& context, const ConsoleOptions& options,
                 const ConsoleOutput& output, PluginPort& plugin);

    /// A typed command; it is never turned away, since the player sees it go out.
    void AddTyped(std::string wire);
    /// A command of another face (the web page); it counts toward the bound as those of "send"
    /// programs do, so the caller checks Full() first. `settled` hears what became of it. A
    /// `quiet` one (a refresh the face repeats by itself) is not announced in the terminal.
    void AddFromFace(std::string wire, std::uint64_t action, bool quiet = false);
    void OnFaceSettled(std::function<void(std::uint64_t action, bool sent)> settled) {
        faceSettled_ = std::move(settled);
    }
    /// As many commands wait as may.
    bool Full() const { return pacer_.Full(); }
    /// The request line of a "send" program.
    void Offer(const std::shared_ptr<ControlSession>& session, std::string_view line);
    /// The program of a session has closed its connection.
    void SenderGone(std::uint64_t id);
    /// Each whole report, in order; settles the command in flight when the report shows that it
    /// has been taken.
    CommandPacer::Verdict OnReport(std::string_view text);
    /// Hands a report's JSON line to the programs whose command has gone out.
    void ShareReport(const std::string& json);
    /// Writes the next command if none is in flight.
    void Pump();
    /// The plug-in has gone: nothing waiting will be sent.
    void PluginGone();
    void Stop();

  private:
    void Status(const std::string& text) const;
    /// The command has gone to a plug-in that takes commands: "Sent:", and its program is told.
    void Announce(const QueuedCommand& command);
    void ArmAnswerTimer();
    /// A command from another program that still waits for a plug-in that has not started.
    void HeldTooLong(std::uint64_t id);
    void FlightOver(const QueuedCommand& command);
    /// Tells the face what became of its command, if it is one of the face's.
    void FaceSettled(const QueuedCommand& command, bool sent) const;
    /// The session of a command, which keeps waiting for what becomes of it.
    std::shared_ptr<ControlSession> WaitingSession(std::uint64_t origin) const;
    /// The session of a command, which hears no more of it after this.
    std::shared_ptr<ControlSession> SessionOf(std::uint64_t origin);

    const ConsoleOptions& options_;
    const ConsoleOutput& output_;
    PluginPort& plugin_;
    asio::steady_timer answerTimer_;
    CommandPacer pacer_;
    std::uint64_t flights_ = 0;  // commands put on the wire
    // Sessions whose command waits or is in flight, by id.
    std::map<std::uint64_t, std::weak_ptr<ControlSession>> senders_;
    std::vector<std::weak_ptr<ControlSession>> watchers_;
    bool toldHeld_ = false;  // said once per connection that commands wait for the save
    RunOfEvents dropped_;
    RunOfEvents busy_;
    std::function<void(std::uint64_t action, bool sent)> faceSettled_;
};

}  // namespace pantrix::tool
