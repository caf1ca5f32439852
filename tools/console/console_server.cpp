#include "console_server.h"

#include <algorithm>
#include <array>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "escape.h"
#include "report_format.h"
#include "report_stream.h"

namespace pantrix::tool {

namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

std::string EndpointText(const tcp::endpoint& endpoint) {
    std::ostringstream text;
    text << endpoint;
    return text.str();
}

std::string PeerText(const tcp::socket& socket) {
    asio::error_code error;
    const tcp::endpoint peer = socket.remote_endpoint(error);
    return error ? std::string("an unknown address") : EndpointText(peer);
}

// Binds and listens; on failure the acceptor stays closed and the error is returned.
asio::error_code Listen(tcp::acceptor& acceptor, const tcp::endpoint& endpoint) {
    asio::error_code error;
    acceptor.open(endpoint.protocol(), error);
    if (error) {
        return error;
    }
#if !defined(_WIN32)
    // Lets a restarted console take its port while old connections linger in TIME_WAIT. On
    // Windows the same option would let a second console steal a port that is in use.
    acceptor.set_option(tcp::acceptor::reuse_address(true), error);
#endif
    acceptor.bind(endpoint, error);
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    if (error) {
        asio::error_code ignored;
        acceptor.close(ignored);
    }
    return error;
}

constexpr std::chrono::seconds kControlRequestTime{10};

// An accept that fails (out of file handles, say) fails again at once for as long as the cause
// lasts, so the next try waits, longer while the failures go on.
constexpr std::chrono::milliseconds kFirstAcceptRetry{50};
constexpr std::chrono::milliseconds kLastAcceptRetry{1000};

struct AcceptRetry {
    explicit AcceptRetry(asio::io_context& context) : timer(context) {}
    asio::steady_timer timer;
    std::chrono::milliseconds delay{0};  // 0 while accepting works
};

std::string PortText(const tcp::acceptor& acceptor) {
    asio::error_code error;
    const tcp::endpoint local = acceptor.local_endpoint(error);
    return error ? std::string("?") : std::to_string(local.port());
}

std::string JsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

class Console;

// A program that ran "pantrix-console send": one command line in, JSON lines out.
class ControlSession : public std::enable_shared_from_this<ControlSession> {
  public:
    ControlSession(Console& console, tcp::socket socket, std::shared_ptr<std::size_t> openCount)
        : console_(console),
          socket_(std::move(socket)),
          window_(socket_.get_executor()),
          openCount_(std::move(openCount)) {
        ++*openCount_;
    }
    ~ControlSession() { --*openCount_; }
    ControlSession(const ControlSession&) = delete;
    ControlSession& operator=(const ControlSession&) = delete;

    void Start();
    void Post(std::string line);
    // Closes once everything posted is written.
    void Finish();
    void FinishAfter(std::chrono::milliseconds window);
    bool Open() const { return !finishing_; }

  private:
    void WriteNext();

    Console& console_;
    tcp::socket socket_;
    asio::steady_timer window_;
    // Shared with the console, which may be gone when the last session ends.
    std::shared_ptr<std::size_t> openCount_;
    std::string request_;
    std::deque<std::string> outbox_;
    bool writing_ = false;
    bool finishing_ = false;
};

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
          gapTimer_(context) {}

    int Start();
    void HandleTypedLine(const std::string& line);
    void HandleControlLine(const std::shared_ptr<ControlSession>& session, std::string_view line);
    void Stop();

  private:
    void Status(const std::string& text);
    void AcceptPlugin();
    void AcceptControl();
    void AcceptFailed(AcceptRetry& retry, const tcp::acceptor& acceptor,
                      const asio::error_code& error, void (Console::*accept)());
    void TurnAway(tcp::socket socket);
    void ReadPlugin();
    void Disconnected(const asio::error_code& error);
    void Show(const std::vector<Piece>& pieces);
    void QueueCommand(std::string wire, bool fromOtherProgram);
    void PumpCommands();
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
    bool turningAway_ = false;  // said so since the last time no "send" connection was open

    std::unique_ptr<tcp::socket> plugin_;
    std::uint64_t generation_ = 0;  // changes with each connection, so stale handlers do nothing
    std::array<char, 4096> readBuffer_{};
    ReportStream stream_;
    asio::steady_timer quietTimer_;

    struct Outgoing {
        std::string wire;
        bool fromOtherProgram = false;
    };
    std::deque<Outgoing> commands_;
    bool sending_ = false;
    Clock::time_point lastCommandAt_{};
    asio::steady_timer gapTimer_;

    std::vector<std::weak_ptr<ControlSession>> watchers_;
};

void ControlSession::Start() {
    auto self = shared_from_this();
    // A program that connects and says nothing is not kept for ever.
    FinishAfter(kControlRequestTime);
    // One more byte than a command may have, so that a longer line is seen as too long.
    asio::async_read_until(
        socket_, asio::dynamic_buffer(request_, kMaxCommandBytes + 2), '\n',
        [self](const asio::error_code& error, std::size_t length) {
            if (error == asio::error::not_found) {
                self->Post(JsonText({{"ok", false}, {"error", "the command is too long"}}));
                self->Finish();
                return;
            }
            if (error && !(error == asio::error::eof && !self->request_.empty())) {
                self->Finish();
                return;
            }
            std::string_view line = self->request_;
            if (!error) {
                line = line.substr(0, length - 1);
            }
            self->console_.HandleControlLine(self, line);
        });
}

void ControlSession::Post(std::string line) {
    if (finishing_) {
        return;
    }
    outbox_.push_back(std::move(line) + "\n");
    WriteNext();
}

void ControlSession::Finish() {
    finishing_ = true;
    window_.cancel();
    WriteNext();
}

void ControlSession::FinishAfter(std::chrono::milliseconds window) {
    window_.expires_after(window);
    window_.async_wait([self = shared_from_this()](const asio::error_code& error) {
        if (!error) {
            self->Finish();
        }
    });
}

void ControlSession::WriteNext() {
    if (writing_) {
        return;
    }
    if (outbox_.empty()) {
        if (finishing_) {
            asio::error_code ignored;
            socket_.shutdown(tcp::socket::shutdown_both, ignored);
            socket_.close(ignored);
        }
        return;
    }
    writing_ = true;
    asio::async_write(socket_, asio::buffer(outbox_.front()),
                      [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                          self->writing_ = false;
                          self->outbox_.pop_front();
                          if (error) {
                              self->outbox_.clear();
                              self->finishing_ = true;
                          }
                          self->WriteNext();
                      });
}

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
        if (plugin_) {
            // The plug-in connects once per game start; keep the one that is talking.
            Status("Turned away a second connection from " + PeerText(socket) +
                   ": the plug-in at " + PeerText(*plugin_) + " is still connected.");
            asio::error_code ignored;
            socket.close(ignored);
        } else {
            plugin_ = std::make_unique<tcp::socket>(std::move(socket));
            ++generation_;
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
        if (*controlSessions_ == 0) {
            turningAway_ = false;
        }
        if (*controlSessions_ >= options_.controlSessions) {
            TurnAway(std::move(socket));
        } else {
            std::make_shared<ControlSession>(*this, std::move(socket), controlSessions_)->Start();
        }
        AcceptControl();
    });
}

void Console::AcceptFailed(AcceptRetry& retry, const tcp::acceptor& acceptor,
                           const asio::error_code& error, void (Console::*accept)()) {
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

// Closed at once with its request unread, so that connections beyond the cap cost nothing. A
// waiting "send" still learns why, as the answer fits in the empty buffer of a new socket.
void Console::TurnAway(tcp::socket socket) {
    const std::string busy = "the console is busy: " + std::to_string(*controlSessions_) +
                             " other programs are connected to it. Try again in a few seconds.";
    if (!turningAway_) {
        turningAway_ = true;
        Status("Turned away a connection to port " + PortText(controlAcceptor_) + ": " +
               std::to_string(*controlSessions_) +
               " programs are connected to it already, the most it takes at once. More are "
               "turned away, without a line each, until they have all finished.");
    }
    asio::error_code ignored;
    const std::string answer = JsonText({{"ok", false}, {"error", busy}}) + "\n";
    socket.non_blocking(true, ignored);
    socket.write_some(asio::buffer(answer), ignored);
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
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
    gapTimer_.cancel();
    Show(Flush(stream_));
    const bool closed = error == asio::error::eof;
    Status(closed ? "Plug-in disconnected." : "Plug-in connection lost: " + error.message());
    if (!commands_.empty()) {
        Status(std::to_string(commands_.size()) + " command(s) were not sent.");
        commands_.clear();
    }
    asio::error_code ignored;
    plugin_->close(ignored);
    plugin_.reset();
    ++generation_;
    Status(WaitingText());
}

void Console::Show(const std::vector<Piece>& pieces) {
    for (const Piece& piece : pieces) {
        const auto now = std::chrono::system_clock::now();
        const std::string stamp = LocalTimeText(now, true);
        const std::string json = JsonLine(piece, stamp);
        if (options_.json) {
            output_.out(json);
        } else {
            output_.out(DisplayLine(piece, LocalTimeText(now, false), options_.colour));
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
    QueueCommand(command.text, false);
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
    }
    if (!problem.empty()) {
        Status("Not sent for another program: " + problem);
        session->Post(JsonText({{"ok", false}, {"error", problem}}));
        session->Finish();
        return;
    }
    QueueCommand(command.text, true);
    session->Post(JsonText({{"ok", true}, {"sent", command.text}}));
    watchers_.push_back(session);
    session->FinishAfter(options_.sendWindow);
}

void Console::QueueCommand(std::string wire, bool fromOtherProgram) {
    commands_.push_back(Outgoing{std::move(wire), fromOtherProgram});
    PumpCommands();
}

void Console::PumpCommands() {
    if (sending_ || commands_.empty() || !plugin_) {
        return;
    }
    const Clock::duration wait = lastCommandAt_ + options_.commandGap - Clock::now();
    sending_ = true;
    if (wait > Clock::duration::zero()) {
        gapTimer_.expires_after(wait);
        gapTimer_.async_wait([this](const asio::error_code&) {
            sending_ = false;
            PumpCommands();
        });
        return;
    }
    // The buffer must outlive the write even if the connection goes away meanwhile.
    auto outgoing = std::make_shared<Outgoing>(std::move(commands_.front()));
    commands_.pop_front();
    asio::async_write(
        *plugin_, asio::buffer(outgoing->wire),
        [this, outgoing, generation = generation_](const asio::error_code& error, std::size_t) {
            sending_ = false;
            lastCommandAt_ = Clock::now();
            if (generation == generation_) {
                const std::string wire = EscapeText(outgoing->wire);
                const char* origin = outgoing->fromOtherProgram ? " (from another program)" : "";
                Status(error ? "Could not send " + wire + origin + ": " + error.message()
                             : "Sent: " + wire + origin);
            }
            PumpCommands();
        });
}

void Console::Stop() {
    asio::error_code ignored;
    pluginAcceptor_.close(ignored);
    controlAcceptor_.close(ignored);
    pluginRetry_.timer.cancel();
    controlRetry_.timer.cancel();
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
