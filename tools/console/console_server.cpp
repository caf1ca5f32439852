/*
 * Runs the console around one io_context: the plug-in's port, the command queue, the control port
 * and an optional other face such as the web page. Pieces from the plug-in reach Show, which lets
 * the queue match reports to commands, then prints, logs and passes them on. Typed lines, other
 * programs and the face all feed the same queue, which writes through the plug-in's port. The
 * handlers run on the thread inside context.run() and share state without locks, so other threads
 * must come in through asio::post.
 */
#include "console_server.h"

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <asio.hpp>

#include "base/commands.h"
#include "base/connections.h"
#include "base/escape.h"
#include "base/report_stream.h"
#include "base/run_of_events.h"
#include "control/control_port.h"
#include "link/command_queue.h"
#include "link/plugin_port.h"
#include "terminal/console_lines.h"
#include "terminal/report_format.h"

namespace pantrix::tool {

namespace {

using asio::ip::tcp;

// Ties the plug-in's connection, the queue of commands and the port for "send" together, and
// shows what the plug-in reports.
class Console {
  public:
    // Members are built in the order they are declared, so closing_ exists before the two ports
    // that share it, and plugin_ before the queue that refers to it. The plug-in's callbacks use
    // queue_, which is built later, so they must not run during construction.
    Console(asio::io_context& context, const ConsoleOptions& options, const ConsoleOutput& output,
            const ConsoleFace& face)
        : context_(context),
          options_(options),
          output_(output),
          face_(face),
          plugin_(context, options, output, closing_,
                  PluginEvents{[this] { ShowLink(LinkState::Loading); },
                               [this](const std::vector<Piece>& pieces) { Show(pieces); },
                               [this] {
                                   queue_.PluginGone();
                                   ShowLink(LinkState::NoPlugin);
                               }}),
          queue_(context, options, output, plugin_),
          control_(context, options, output, closing_,
                   ControlHandlers{[this](const std::shared_ptr<ControlSession>& session,
                                          std::string_view line) { queue_.Offer(session, line); },
                                   [this](std::uint64_t id) { queue_.SenderGone(id); }}) {}

    int Start();
    void HandleTypedLine(const std::string& line);
    void Stop();

  private:
    void Status(const std::string& text) const { ShowStatus(options_, output_, text); }
    void Show(const std::vector<Piece>& pieces);
    void ShowLink(LinkState link) const;
    /// A command to go out as typed; returns why it did not, or nothing.
    std::string Send(const std::string& wire);
    /// A command from another face of the console.
    std::string HandleFaceLine(const std::string& line, std::uint64_t action, bool quiet);
    /// One line a second at most for the face's refused commands, with a count of the others.
    void FaceRefused(const std::string& why);

    asio::io_context& context_;
    // These three are references, so the caller's objects must outlive the console. RunConsole
    // blocks until the end, which covers even its default face.
    const ConsoleOptions& options_;
    const ConsoleOutput& output_;
    const ConsoleFace& face_;
    // Stays closed unless a log path was given; Show tests for that before each write.
    std::ofstream log_;
    // Both ports' turned-away connections count against one bound.
    std::shared_ptr<Closing> closing_ = std::make_shared<Closing>();
    PluginPort plugin_;
    CommandQueue queue_;
    ControlPort control_;
    LinePerPeriod faceRefusals_{std::chrono::seconds(1)};
};

// The options are checked before a port is taken, so a start refused for a bad address or log file
// leaves nothing listening.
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
        // Append keeps the lines of earlier runs, and binary keeps each line end a single "\n" on
        // Windows too.
        log_.open(options_.logPath, std::ios::out | std::ios::app | std::ios::binary);
        if (!log_) {
            output_.err("Cannot open the log file \"" + EscapeText(options_.logPath) +
                        "\" for appending.");
            return 2;
        }
    }
    const tcp::endpoint endpoint(address, options_.port);
    error = plugin_.Listen(endpoint);
    // Windows can report a port that another socket holds exclusively as access denied, so both
    // errors get the same advice.
    if (error == asio::error::address_in_use || error == asio::error::access_denied) {
        output_.err("Port " + std::to_string(options_.port) + " on " + options_.bindAddress +
                    " is already in use: is another pantrix-console running? Close it first.");
        return 1;
    }
    if (error) {
        output_.err("Cannot listen on " + EndpointText(endpoint) + ": " + error.message());
        return 1;
    }
    Status(plugin_.WaitingText());
    plugin_.Accept();
    // This returns no result on purpose of the flow here: without the control port, typed commands
    // and the plug-in's link still work.
    control_.Start();
    queue_.OnFaceSettled(face_.settled);
    if (face_.open) {
        // The first function moves work onto the console's thread. The other two touch the
        // console's state without a lock, so the face must call them from work posted that way.
        face_.open(ConsoleDoor{
            [this](std::function<void()> work) { asio::post(context_, std::move(work)); },
            [this](const std::string& line, std::uint64_t action, bool quiet) {
                return HandleFaceLine(line, action, quiet);
            },
            [this](const std::string& text) { Status(text); }});
    }
    return 0;
}

void Console::ShowLink(LinkState link) const {
    if (face_.link) {
        face_.link(link);
    }
}

void Console::Show(const std::vector<Piece>& pieces) {
    // The queue is pumped only after the whole batch. Otherwise, with "set 7" waiting, a result
    // for Set7 later in the same batch, sent before that command went out, could be taken for its
    // answer.
    bool pump = false;
    for (const Piece& piece : pieces) {
        std::string answers;
        bool quiet = false;  // part of the answer to a refresh the page repeats by itself
        // Other pieces are shown and logged as well, but cannot answer or release a command.
        if (piece.isReport) {
            const CommandPacer::Verdict verdict = queue_.OnReport(piece.text);
            if (verdict.answers) {
                answers = verdict.answers->wire;
            }
            quiet = verdict.quiet;
            pump = pump || verdict.released || verdict.started;
            if (verdict.started) {
                ShowLink(LinkState::Ready);
            }
        }
        // One reading of the clock serves both stamps, so the terminal, the log and the JSON agree
        // on the time of a piece.
        const auto now = std::chrono::system_clock::now();
        const std::string stamp = LocalTimeText(now, true);
        const std::string json = JsonLine(piece, stamp, answers);
        // Quiet pieces are left out of the plain display only; JSON output, the log and the
        // watchers still get them.
        if (options_.json) {
            output_.out(json);
        } else if (!quiet) {
            output_.out(DisplayLine(piece, LocalTimeText(now, false), options_.colour, answers));
        }
        // Flushing each line keeps the log current to the last piece even if the process ends
        // abruptly.
        if (log_.is_open()) {
            log_ << stamp << ' ' << ShownText(piece) << '\n' << std::flush;
        }
        queue_.ShareReport(json);
        if (piece.isReport && face_.report) {
            face_.report(piece.text, LocalTimeText(now, false), quiet);
        }
    }
    if (pump) {
        queue_.Pump();
    }
}

void Console::HandleTypedLine(const std::string& line) {
    const Command command = InterpretCommand(line);
    switch (command.action) {
        case Command::Action::Nothing:
            return;
        case Command::Action::Help: {
            std::istringstream help(HelpText());
            // With JSON output on, the help goes to the error output so that a program reading the
            // normal output meets no plain text.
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
    // The returned reason can be ignored, because Send has already shown it.
    Send(command.text);
}

// A command typed while the plug-in is away is refused, not kept for the next connection.
std::string Console::Send(const std::string& wire) {
    if (!plugin_.Connected()) {
        const std::string why =
            "the plug-in is not connected. It connects once, about 5 seconds after it loads, so "
            "start this console before the game.";
        Status("Not sent: " + why);
        return why;
    }
    queue_.AddTyped(wire);
    return {};
}

// An empty result means the command was queued, not that it was answered. Lines that are not for
// the plug-in are turned down, so "quit" from the face gives "not a command" and cannot end the
// console.
std::string Console::HandleFaceLine(const std::string& line, std::uint64_t action, bool quiet) {
    const Command command = InterpretCommand(line);
    std::string why;
    if (command.action != Command::Action::Send) {
        why = command.action == Command::Action::Refuse ? command.text : "not a command";
    } else if (!plugin_.Connected()) {
        why = "the plug-in is not connected";
    } else if (queue_.Full()) {
        why = "the console is busy: " + std::to_string(options_.waitingCommands) +
              " commands wait for the plug-in. Try again in a moment.";
    } else {
        queue_.AddFromFace(command.text, action, quiet);
        return {};
    }
    FaceRefused(why);
    return why;
}

void Console::FaceRefused(const std::string& why) {
    // Admit gives nothing while lines are held back, otherwise the number held since the last one:
    // 0 adds nothing, 3 adds "(and 3 more refused since the last line)".
    if (const auto held = faceRefusals_.Admit(std::chrono::steady_clock::now())) {
        Status("Not sent for the web page: " + why +
               (*held == 0
                    ? std::string()
                    : " (and " + std::to_string(*held) + " more refused since the last line)"));
    }
}

// The face closes first, so that it stops bringing in work, then the ports and the answer timer.
// Stopping the context has to come last, since run() then returns without running the handlers
// still queued.
void Console::Stop() {
    if (face_.close) {
        face_.close();
    }
    plugin_.Stop();
    control_.Stop();
    queue_.Stop();
    plugin_.Flush();
    context_.stop();
}

}  // namespace

int RunConsole(const ConsoleOptions& options, const ConsoleOutput& output, LineSource lines,
               const ConsoleFace& face) {
    // Declared before the console so that it is destroyed after it; the console's sockets and
    // timers need their context until then.
    asio::io_context context;
    Console console(context, options, output, face);
    // A failed start returns before the reader thread exists, so there is nothing to join.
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
            // Only decides whether to read on, and must come before the line is moved away; the
            // command itself is carried out on the console's thread. Reading on after "quit" would
            // block in lines() and the join below would hang.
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
            // An exception leaves run() without stopping the context, so the loop can simply call
            // it again. The code stays 3 even if the console later ends by "quit".
            code = 3;
        }
    }
    // The reader uses the context, the console and the line source by reference, so it must end
    // before they go out of scope.
    reader.join();
    return code;
}

}  // namespace pantrix::tool
