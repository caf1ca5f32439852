#include "console_server.h"

#include <algorithm>
#include <array>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "command_pacing.h"
#include "commands.h"
#include "connections.h"
#include "control_session.h"
#include "escape.h"
#include "report_format.h"
#include "report_stream.h"

namespace pantrix::tool {

namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kControlRequestTime{10000};

// An accept that fails for a lasting cause (out of file handles, say) fails again at once for as
// long as the cause lasts, so the next try waits, longer while the failures go on. Other failures
// are the client's; a run of them that does not end is treated as lasting all the same.
constexpr std::chrono::milliseconds kFirstAcceptRetry{50};
constexpr std::chrono::milliseconds kLastAcceptRetry{1000};
constexpr int kQuickAcceptRetries = 100;

// A run of turned-away connections or dropped commands ends once none has come for this long.
constexpr std::chrono::seconds kQuietRun{5};

struct AcceptRetry {
    explicit AcceptRetry(asio::io_context& context) : timer(context) {}
    asio::steady_timer timer;
    std::chrono::milliseconds delay{0};  // 0 while accepting works
    int quickFailures = 0;
};

std::string JsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

class Console {
  public:
    Console(asio::io_context& context, const ConsoleOptions& options, const ConsoleOutput& output)
        : context_(context),
          options_(options),
          output_(output),
          pluginAcceptor_(context),
          controlAcceptor_(context),
          pluginRetry_(context),
          controlRetry_(context),
          quietTimer_(context),
          answerTimer_(context),
          pacer_(options.waitingCommands) {
        handlers_.line = [this](const std::shared_ptr<ControlSession>& session,
                                std::string_view line) { HandleControlLine(session, line); };
        handlers_.gone = [this](std::uint64_t id) { SenderGone(id); };
    }

    int Start();
    void HandleTypedLine(const std::string& line);
    void Stop();

  private:
    void Status(const std::string& text);
    void AcceptPlugin();
    void AcceptControl();
    void AcceptFailed(AcceptRetry& retry, const tcp::acceptor& acceptor,
                      const asio::error_code& error, void (Console::*accept)());
    void TurnAwayControl(tcp::socket socket);
    void TurnAwayPlugin(tcp::socket socket);
    void ReadPlugin();
    void Disconnected(const asio::error_code& error);
    void Show(const std::vector<Piece>& pieces);
    void HandleControlLine(const std::shared_ptr<ControlSession>& session, std::string_view line);
    void SenderGone(std::uint64_t id);
    void PumpCommands();
    void FlightOver(const QueuedCommand& command);
    std::shared_ptr<ControlSession> SessionOf(std::uint64_t origin);
    std::string WaitingText() const;

    asio::io_context& context_;
    const ConsoleOptions& options_;
    const ConsoleOutput& output_;
    std::ofstream log_;
    tcp::acceptor pluginAcceptor_;
    tcp::acceptor controlAcceptor_;
    AcceptRetry pluginRetry_;
    AcceptRetry controlRetry_;
    std::shared_ptr<std::size_t> controlSessions_ = std::make_shared<std::size_t>(0);
    std::shared_ptr<Closing> closing_ = std::make_shared<Closing>();
    ControlHandlers handlers_;
    std::uint64_t nextSessionId_ = 1;
    bool turningAway_ = false;  // said so since the last time no "send" connection was open
    RunOfEvents pluginTurnedAway_{kQuietRun};
    RunOfEvents dropped_{kQuietRun};
    RunOfEvents busy_{kQuietRun};

    std::unique_ptr<tcp::socket> plugin_;
    std::uint64_t generation_ = 0;  // changes with each connection, so stale handlers do nothing
    std::array<char, 4096> readBuffer_{};
    ReportStream stream_;
    asio::steady_timer quietTimer_;

    asio::steady_timer answerTimer_;
    CommandPacer pacer_;
    std::uint64_t flights_ = 0;  // commands put on the wire
    // Sessions whose command waits or is in flight, by id.
    std::map<std::uint64_t, std::weak_ptr<ControlSession>> senders_;
    std::vector<std::weak_ptr<ControlSession>> watchers_;
};

void Console::Status(const std::string& text) {
    const std::string line =
        "[" + LocalTimeText(std::chrono::system_clock::now(), false) + "] " + text;
    // With --json, standard output carries only the reports.
    (options_.json ? output_.err : output_.out)(line);
}

std::string Console::WaitingText() const {
    asio::error_code error;
    const tcp::endpoint local = pluginAcceptor_.local_endpoint(error);
    return "Waiting for the plug-in on " + (error ? std::string("?") : EndpointText(local)) +
           " (start the game now; type help for the commands)";
}

int Console::Start() {
    asio::error_code error;
    const asio::ip::address address = asio::ip::make_address(options_.bindAddress, error);
    if (error) {
        output_.err("--bind needs an IP address such as 127.0.0.1, not \"" +
                    EscapeText(options_.bindAddress) + "\"");
        return 2;
    }
    if (!address.is_loopback() && !options_.allowRemote) {
        output_.err("Not listening on " + options_.bindAddress +
                    ": other machines could send commands to the game. Add --allow-remote if "
                    "that is what you want.");
        return 2;
    }
    if (!options_.logPath.empty()) {
        log_.open(options_.logPath, std::ios::out | std::ios::app | std::ios::binary);
        if (!log_) {
            output_.err("Cannot open the log file \"" + EscapeText(options_.logPath) +
                        "\" for appending.");
            return 2;
        }
    }
    const tcp::endpoint endpoint(address, options_.port);
    error = Listen(pluginAcceptor_, endpoint);
    if (error == asio::error::address_in_use || error == asio::error::access_denied) {
        output_.err("Port " + std::to_string(options_.port) + " on " + options_.bindAddress +
                    " is already in use: is another pantrix-console running? Close it first.");
        return 1;
    }
    if (error) {
        output_.err("Cannot listen on " + EndpointText(endpoint) + ": " + error.message());
        return 1;
    }
    Status(WaitingText());
    AcceptPlugin();

    const tcp::endpoint control(asio::ip::address_v4::loopback(), options_.controlPort);
    error = Listen(controlAcceptor_, control);
    if (error) {
        Status("Port " + std::to_string(options_.controlPort) + " for \"pantrix-console send\" " +
               "cannot be used (" + error.message() + "); commands from other programs are off.");
    } else {
        Status("Other programs can send commands through port " +
               std::to_string(controlAcceptor_.local_endpoint(error).port()) +
               " (pantrix-console send \"set 5\")");
        AcceptControl();
    }
    return 0;
}

void Console::AcceptPlugin() {
    pluginAcceptor_.async_accept([this](const asio::error_code& error, tcp::socket socket) {
        if (error == asio::error::operation_aborted) {
            return;
        }
        if (error) {
            AcceptFailed(pluginRetry_, pluginAcceptor_, error, &Console::AcceptPlugin);
            return;
        }
        pluginRetry_.delay = {};
        pluginRetry_.quickFailures = 0;
        if (plugin_) {
            // The plug-in connects once per game start; keep the one that is talking.
            TurnAwayPlugin(std::move(socket));
        } else {
            plugin_ = std::make_unique<tcp::socket>(std::move(socket));
            ++generation_;
            pluginTurnedAway_.End();
            Status("Plug-in connected from " + PeerText(*plugin_));
            ReadPlugin();
        }
        AcceptPlugin();
    });
}

void Console::AcceptControl() {
    controlAcceptor_.async_accept([this](const asio::error_code& error, tcp::socket socket) {
        if (error == asio::error::operation_aborted) {
            return;
        }
        if (error) {
            AcceptFailed(controlRetry_, controlAcceptor_, error, &Console::AcceptControl);
            return;
        }
        controlRetry_.delay = {};
        controlRetry_.quickFailures = 0;
        if (*controlSessions_ == 0) {
            turningAway_ = false;
        }
        if (*controlSessions_ >= options_.controlSessions) {
            TurnAwayControl(std::move(socket));
        } else {
            std::make_shared<ControlSession>(std::move(socket), nextSessionId_++, handlers_,
                                             controlSessions_)
                ->Start(kControlRequestTime);
        }
        AcceptControl();
    });
}

void Console::AcceptFailed(AcceptRetry& retry, const tcp::acceptor& acceptor,
                           const asio::error_code& error, void (Console::*accept)()) {
    if (!IsLastingAcceptError(error) && ++retry.quickFailures <= kQuickAcceptRetries) {
        (this->*accept)();
        return;
    }
    if (retry.delay == std::chrono::milliseconds::zero()) {
        Status("A connection to port " + PortText(acceptor) +
               " failed while it was accepted: " + error.message() +
               ". Trying again less often until one is accepted; further failures are not shown.");
        retry.delay = kFirstAcceptRetry;
    } else {
        retry.delay = std::min(retry.delay * 2, kLastAcceptRetry);
    }
    retry.timer.expires_after(retry.delay);
    retry.timer.async_wait([this, accept](const asio::error_code& timerError) {
        if (!timerError) {
            (this->*accept)();
        }
    });
}

void Console::TurnAwayControl(tcp::socket socket) {
    const std::string busy = "the console is busy: " + std::to_string(*controlSessions_) +
                             " other programs are connected to it. Try again in a few seconds.";
    if (!turningAway_) {
        turningAway_ = true;
        Status("Turned away a connection to port " + PortText(controlAcceptor_) + ": " +
               std::to_string(*controlSessions_) +
               " programs are connected to it already, the most it takes at once. More are "
               "turned away, without a line each, until they have all finished.");
    }
    CloseGently(std::move(socket), JsonText({{"ok", false}, {"error", busy}}) + "\n", closing_);
}

void Console::TurnAwayPlugin(tcp::socket socket) {
    if (pluginTurnedAway_.Starts(Clock::now())) {
        Status("Turned away a second connection from " + PeerText(socket) + ": the plug-in at " +
               PeerText(*plugin_) +
               " is still connected. More are turned away without a line each while they keep "
               "coming.");
    }
    CloseGently(std::move(socket), {}, closing_);
}

void Console::ReadPlugin() {
    plugin_->async_read_some(
        asio::buffer(readBuffer_),
        [this, generation = generation_](const asio::error_code& error, std::size_t length) {
            if (generation != generation_) {
                return;
            }
            if (error) {
                Disconnected(error);
                return;
            }
            Show(TakeBytes(stream_, std::string_view(readBuffer_.data(), length)));
            // A report without a next one ends when the stream has been quiet for a while.
            quietTimer_.expires_after(options_.quietTime);
            quietTimer_.async_wait([this, generation](const asio::error_code& timerError) {
                if (!timerError && generation == generation_) {
                    Show(Flush(stream_));
                }
            });
            ReadPlugin();
        });
}

void Console::Disconnected(const asio::error_code& error) {
    quietTimer_.cancel();
    answerTimer_.cancel();
    Show(Flush(stream_));
    const bool closed = error == asio::error::eof;
    Status(closed ? "Plug-in disconnected." : "Plug-in connection lost: " + error.message());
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
    for (const auto& [id, sender] : senders_) {
        if (const auto session = sender.lock()) {
            session->Answered();
        }
    }
    senders_.clear();
    asio::error_code ignored;
    plugin_->close(ignored);
    plugin_.reset();
    ++generation_;
    Status(WaitingText());
}

std::shared_ptr<ControlSession> Console::SessionOf(std::uint64_t origin) {
    const auto found = senders_.find(origin);
    if (found == senders_.end()) {
        return nullptr;
    }
    std::shared_ptr<ControlSession> session = found->second.lock();
    senders_.erase(found);
    return session;
}

void Console::Show(const std::vector<Piece>& pieces) {
    bool released = false;
    for (const Piece& piece : pieces) {
        std::string answers;
        if (piece.isReport) {
            const CommandPacer::Verdict verdict = pacer_.OnReport(piece.text, Clock::now());
            if (verdict.answers) {
                answers = verdict.answers->wire;
            }
            if (verdict.released) {
                released = true;
                FlightOver(*verdict.answers);
            }
        }
        const auto now = std::chrono::system_clock::now();
        const std::string stamp = LocalTimeText(now, true);
        const std::string json = JsonLine(piece, stamp, answers);
        if (options_.json) {
            output_.out(json);
        } else {
            output_.out(DisplayLine(piece, LocalTimeText(now, false), options_.colour, answers));
        }
        if (log_.is_open()) {
            log_ << stamp << ' ' << ShownText(piece) << '\n' << std::flush;
        }
        std::erase_if(watchers_, [](const std::weak_ptr<ControlSession>& watcher) {
            const auto session = watcher.lock();
            return !session || !session->Open();
        });
        for (const auto& watcher : watchers_) {
            watcher.lock()->Post(json);
        }
    }
    if (released) {
        PumpCommands();
    }
}

void Console::HandleTypedLine(const std::string& line) {
    const Command command = InterpretCommand(line);
    switch (command.action) {
        case Command::Action::Nothing:
            return;
        case Command::Action::Help: {
            std::istringstream help(HelpText());
            for (std::string text; std::getline(help, text);) {
                (options_.json ? output_.err : output_.out)(text);
            }
            return;
        }
        case Command::Action::Quit:
            Stop();
            return;
        case Command::Action::Refuse:
            Status("Not sent: " + command.text);
            return;
        case Command::Action::Send:
            break;
    }
    if (!plugin_) {
        Status(
            "Not sent: the plug-in is not connected. It connects once, about 5 seconds after "
            "it loads, so start this console before the game.");
        return;
    }
    // Typed commands are never turned away: the player sees them go out one by one.
    pacer_.Add(QueuedCommand{command.text, 0});
    PumpCommands();
}

void Console::HandleControlLine(const std::shared_ptr<ControlSession>& session,
                                std::string_view line) {
    const Command command = InterpretCommand(line);
    std::string problem;
    if (command.action == Command::Action::Refuse) {
        problem = command.text;
    } else if (command.action != Command::Action::Send) {
        problem = "only commands for the plug-in can be sent: set N, default, reload, refill";
    } else if (!plugin_) {
        problem = "the plug-in is not connected to this console";
    } else if (pacer_.Full()) {
        problem = "the console is busy: " + std::to_string(pacer_.Waiting()) +
                  " commands are waiting for the plug-in. Try again in a few seconds.";
    }
    if (!problem.empty()) {
        if (!pacer_.Full() || busy_.Starts(Clock::now())) {
            Status("Not sent for another program: " + problem);
        }
        session->Post(JsonText({{"ok", false}, {"error", problem}}));
        session->Finish();
        return;
    }
    senders_[session->Id()] = session;
    session->Waiting();
    pacer_.Add(QueuedCommand{command.text, session->Id()});
    PumpCommands();
}

// The program that sent a waiting command has closed its connection: nobody would see what the
// command does, so it is not sent.
void Console::SenderGone(std::uint64_t id) {
    senders_.erase(id);
    if (pacer_.DropFrom(id) && dropped_.Starts(Clock::now())) {
        Status(
            "Dropped a command from another program that closed its connection before the "
            "command could be sent; more such are dropped without a line each.");
    }
}

void Console::PumpCommands() {
    if (!plugin_) {
        return;
    }
    std::optional<QueuedCommand> next = pacer_.Next();
    if (!next) {
        return;
    }
    // The buffer must outlive the write even if the connection goes away meanwhile.
    auto outgoing = std::make_shared<QueuedCommand>(std::move(*next));
    asio::async_write(
        *plugin_, asio::buffer(outgoing->wire),
        [this, outgoing, generation = generation_, flight = ++flights_](
            const asio::error_code& error, std::size_t) {
            if (generation != generation_) {
                return;
            }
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
                PumpCommands();
                return;
            }
            Status("Sent: " + wire + origin);
            if (session) {
                session->Post(JsonText({{"ok", true}, {"sent", outgoing->wire}}));
                watchers_.push_back(session);
                session->Sent(options_.sendWindow);
            }
            answerTimer_.expires_after(options_.answerTimeout);
            answerTimer_.async_wait([this, generation, flight](const asio::error_code& timerError) {
                // A later flight has its own time-out.
                if (timerError || generation != generation_ || flight != flights_) {
                    return;
                }
                if (const std::optional<QueuedCommand> done = pacer_.TimedOut()) {
                    FlightOver(*done);
                }
                PumpCommands();
            });
        });
}

void Console::FlightOver(const QueuedCommand& command) {
    answerTimer_.cancel();
    if (command.origin != 0) {
        if (const auto session = SessionOf(command.origin)) {
            session->Answered();
        }
    }
}

void Console::Stop() {
    asio::error_code ignored;
    pluginAcceptor_.close(ignored);
    controlAcceptor_.close(ignored);
    pluginRetry_.timer.cancel();
    controlRetry_.timer.cancel();
    answerTimer_.cancel();
    if (plugin_) {
        plugin_->close(ignored);
    }
    Show(Flush(stream_));
    context_.stop();
}

}  // namespace

int RunConsole(const ConsoleOptions& options, const ConsoleOutput& output, LineSource lines) {
    asio::io_context context;
    Console console(context, options, output);
    if (const int code = console.Start(); code != 0) {
        return code;
    }
    // Typed lines are read on their own thread (a console handle cannot be waited on portably)
    // and handed to the console's thread. The reader ends at "quit" or the end of input, which
    // is also what ends the console, so it can always be joined.
    std::thread reader([&context, &console, &lines] {
        for (;;) {
            std::optional<std::string> line = lines();
            if (!line) {
                asio::post(context, [&console] { console.Stop(); });
                return;
            }
            const bool quit = InterpretCommand(*line).action == Command::Action::Quit;
            asio::post(context,
                       [&console, text = std::move(*line)] { console.HandleTypedLine(text); });
            if (quit) {
                return;
            }
        }
    });
    int code = 0;
    for (;;) {
        try {
            context.run();
            break;
        } catch (const std::exception& error) {
            // Nothing should throw here; if something does, say so and keep serving.
            output.err(std::string("Internal error: ") + error.what());
            code = 3;
        }
    }
    reader.join();
    return code;
}

}  // namespace pantrix::tool
