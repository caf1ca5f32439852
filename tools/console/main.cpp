// pantrix-console: shows the plug-in's reports and sends it commands.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "base/commands.h"
#include "check/check.h"
#include "check/check_loader.h"
#include "console_server.h"
#include "control/send_client.h"
#include "terminal/code_lines.h"
#include "terminal/line_reader.h"
#include "terminal/terminal.h"
#include "web/token_file.h"
#include "web/web_server.h"

namespace {

using namespace pantrix::tool;

// Flushed line by line, so that a program reading through a pipe sees each line at once.
void Out(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}
void Err(const std::string& line) {
    std::cerr << line << '\n' << std::flush;
}

// Lets the command be given quoted or not: "set 5" as one word and set 5 as two both give the same
// line.
std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

}  // namespace

// Parses the arguments, then does one of three things: sends a command, checks a game folder, or
// runs the console, with the web page if asked for. The result of the chosen one is the exit code.
int main(int argc, char** argv) {
    CLI::App app{
        "pantrix-console: shows what the Pantrix plug-in reports and sends it commands.\n"
        "Start it before the game; type help for the commands."};
    app.set_version_flag("--version", std::string(PANTRIX_VERSION));
    // A game folder may be given as /Games/Tharnhold: never read "/x" as an option.
    app.allow_windows_style_options(false);

    ConsoleOptions options;
    // The parser fills a plain int of milliseconds; it is put back into options.quietTime after
    // parsing.
    int quietMs = static_cast<int>(options.quietTime.count());
    bool noColour = false;
    app.add_option("--port", options.port, "Port the plug-in connects to")->capture_default_str();
    app.add_option("--bind", options.bindAddress, "Address to listen on (loopback only)")
        ->capture_default_str();
    app.add_flag("--allow-remote", options.allowRemote,
                 "Allow a --bind address other machines can reach");
    app.add_option("--control-port", options.controlPort,
                   "Port on 127.0.0.1 for \"pantrix-console send\"")
        ->capture_default_str();
    app.add_option("--quiet-ms", quietMs, "Quiet time in ms that ends a report")
        ->check(CLI::Range(1, 60000))
        ->capture_default_str();
    app.add_flag("--json", options.json, "Print one JSON object per report");
    app.add_option("--log", options.logPath, "Append every report with its time to FILE");
    app.add_flag("--no-color", noColour, "Never colour the output (NO_COLOR does the same)");
    WebOptions webOptions;
    // The port may be left out, so its value cannot tell whether --web was given. The option is
    // kept to ask count() later.
    CLI::Option* web = app.add_option("--web", webOptions.port,
                                      "Also serve the web page, on 127.0.0.1 at this port")
                           ->expected(0, 1)
                           ->capture_default_str();
    app.add_flag("--web-lan", webOptions.lan,
                 "Serve the web page on every network interface, for a phone on this network");
    bool noCode = false;
    bool newToken = false;
    app.add_flag("--no-qr", noCode, "Print no QR code of the web page's address");
    app.add_flag("--new-token", newToken,
                 "Give the web page a new token: its old address and bookmarks stop working");

    CLI::App* send = app.add_subcommand(
        "send", "Hand a command to the running console and print the reports that follow");
    std::vector<std::string> sendWords;
    // Both ends start from the same default port. This is a copy made before parsing, so a
    // --control-port given ahead of "send" does not change it; the one after "send" does.
    std::uint16_t sendPort = options.controlPort;
    bool sendJson = false;
    send->add_option("command", sendWords, "The command, e.g. \"set 5\"")->required();
    send->add_option("--control-port", sendPort, "The console's control port")
        ->capture_default_str();
    send->add_flag("--json", sendJson, "Print the answer and the reports as JSON lines");

    CLI::App* check = app.add_subcommand(
        "check", "Check the plug-in's files in a game folder as the plug-in would read them");
    std::string gameFolder = ".";
    check->add_option("GAME_FOLDER", gameFolder, "The folder that holds nativePC")
        ->capture_default_str();

    // At most one subcommand; with none the console itself runs.
    app.require_subcommand(0, 1);
    // The macro returns from main on --help, --version or a bad argument, so the code below sees
    // only values that passed the checks.
    CLI11_PARSE(app, argc, argv);

    const ConsoleOutput output{Out, Err};
    // Both subcommands return before the token is kept or a port is opened, so "send" can run
    // beside a console.
    if (*send) {
        return RunSend(sendPort, Joined(sendWords), sendJson, output);
    }
    if (*check) {
        return RunCheck(std::filesystem::u8path(gameFolder), output, TakeCheckLogLines);
    }

    // Declared outside the block because the callbacks in `face` refer to `page`, which must live
    // until RunConsole returns.
    std::optional<WebServer> page;
    ConsoleFace face;
    // --web-lan alone also turns the page on, at the default port.
    if (web->count() > 0 || webOptions.lan) {
        const KeptToken token = KeepToken(SettingsFolder(), newToken);
        webOptions.token = token.token;
        page.emplace(webOptions);
        // The page's port is tried before the console starts, so a failure ends the program with
        // code 1 and no console half running.
        if (const std::string problem = page->Listen(); !problem.empty()) {
            Err(problem);
            return 1;
        }
        // `options` is captured by reference because its colour is worked out only further down.
        // The token line is copied, since `token` ends with this block.
        face.open = [&page, &options, noCode, tokenLine = token.line](ConsoleDoor door) {
            if (!tokenLine.empty()) {
                door.status(tokenLine);
            }
            const std::vector<std::string> lines = page->AddressLines();
            door.status(lines.front());
            // A line of its own, so that a terminal or a script can pick it up whole; the code
            // under it for a phone's camera.
            const auto print = options.json ? Err : Out;
            print(lines.back());
            if (!noCode) {
                for (const std::string& line : CodeLines(page->AddressCode(), options.colour)) {
                    print(line);
                }
            }
            // Last, because the door is moved away here and its status() is used above.
            page->Serve(std::move(door));
        };
        face.report = [&page](const std::string& text, const std::string& time, bool quiet) {
            page->Report(text, time, quiet);
        };
        face.link = [&page](LinkState link) { page->Link(link); };
        face.settled = [&page](std::uint64_t action, bool sent) { page->Settled(action, sent); };
        face.close = [&page] { page->Stop(); };
    }

    const bool terminal = PrepareTerminal();
    options.quietTime = std::chrono::milliseconds(quietMs);
    // NO_COLOR counts by being present: even an empty value gives a non-null pointer and turns
    // colour off. This must be set before RunConsole, since face.open reads it when called.
    options.colour = terminal && !noColour && !options.json && std::getenv("NO_COLOR") == nullptr;
    return RunConsole(
        options, output,
        [] {
            // One byte more than a command may have, so that a longer line is refused, not cut.
            return ReadLineCapped(std::cin, kMaxCommandBytes + 1);
        },
        face);
}
