// The console against a plain loopback client in the plug-in's place, with typed lines and
// "send" in the same process.
#include "console_server.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console_harness.h"
#include "control/send_client.h"

namespace pantrix::tool {
namespace {

using testing_support::CapturedOutput;
using testing_support::PlugInClient;
using testing_support::RunningConsole;

// These messages are sent behind "console " and looked for behind "] ", because a shown line has a
// part ending in "] " before the message. The JSON test also expects kResult to be given the kind
// "result", so its wording can't be swapped for another sort of message.
const std::string kResult = "[Pantrix] Pantrix form Set5 [Hunting]";
const std::string kEmpty = "[Pantrix] setout is empty";
const std::string kTooFar = "[Pantrix] Too far away from supply point";

TEST(ConsoleServerTest, ShowsReportsInOrderAndSendsCommandsByteForByte) {
    RunningConsole console;
    PlugInClient plugin(console.port);
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected from 127.0.0.1"));

    // Two reports joined in one write, then one in pieces.
    plugin.Send("console " + kResult + "console " + kEmpty);
    // TCP keeps no write boundaries, so these two writes may arrive together or apart. The test
    // holds in both cases, provided the pieces joined together equal kTooFar.
    plugin.Send("console [Pantrix] Too far");
    plugin.Send(" away from supply point");
    std::size_t first = 0;
    std::size_t second = 0;
    std::size_t third = 0;
    ASSERT_TRUE(console.output.WaitFor("] " + kResult, 0, &first));
    ASSERT_TRUE(console.output.WaitFor("] " + kEmpty, 0, &second));
    ASSERT_TRUE(console.output.WaitFor("] " + kTooFar, 0, &third));
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);

    // A line without the leading word gets "pantrix " put before it, while one that has it goes
    // out as typed: "pantrix  set 12\r" keeps its two spaces and loses only the carriage return.
    console.Type("set 5");
    console.Type("default");
    console.Type("pantrix  set 12\r");
    console.Type("reload");
    // The commands stand back to back because nothing separates them on the wire, neither a
    // newline nor a zero byte.
    const std::string expected = "pantrix set 5pantrix defaultpantrix  set 12pantrix reload";
    // Receive gives back what it has when time runs out, so a missing byte shows up as a mismatch
    // here and not as a test that hangs.
    EXPECT_EQ(plugin.Receive(expected.size()), expected);
    EXPECT_TRUE(console.output.WaitFor("Sent: pantrix reload"));
}

TEST(ConsoleServerTest, RefusesCommandsLocally) {
    RunningConsole console;
    // Typed before any client exists. The refused line is dropped and not kept for later: the
    // first bytes the client reads at the end of this test belong to another command.
    console.Type("set 5");
    EXPECT_TRUE(console.output.WaitFor("Not sent: the plug-in is not connected"));

    PlugInClient plugin(console.port);
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected"));
    console.Type("set 80");
    console.Type("frobnicate");
    // A line of 3 MiB must be refused without harm to the next one, so the valid command is typed
    // last.
    console.Type(std::string(3 * 1024 * 1024, 'x'));
    console.Type("set 1");
    EXPECT_TRUE(console.output.WaitFor("Not sent: setout 80 does not exist"));
    EXPECT_TRUE(console.output.WaitFor("Not sent: unknown command \"frobnicate\""));
    EXPECT_TRUE(console.output.WaitFor("Not sent: the line is too long"));
    // Only the valid command reaches the plug-in.
    EXPECT_EQ(plugin.Receive(13), "pantrix set 1");
}

TEST(ConsoleServerTest, KeepsListeningAfterDisconnectAndTakesTheNewConnection) {
    RunningConsole console;
    {
        PlugInClient plugin(console.port);
        ASSERT_TRUE(console.output.WaitFor("Plug-in connected"));
        // Closed in the middle of a report: what arrived is still shown.
        plugin.Send("console [Pantrix] Pantrix form Set3 [Ha");
        plugin.Close();
    }
    // This index is the starting point for the later waits. The first connection's "Plug-in
    // connected" line is still in the captured output, and a search from 0 would find it at once
    // and prove nothing about the second connection.
    std::size_t gone = 0;
    ASSERT_TRUE(console.output.WaitFor("Plug-in disconnected", 0, &gone));
    // Searched from the start, since the cut-off report may be shown before or after the line
    // about the disconnect.
    EXPECT_TRUE(console.output.WaitFor("] [Pantrix] Pantrix form Set3 [Ha"));

    PlugInClient again(console.port);
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected", gone));
    again.Send("console " + kEmpty);
    EXPECT_TRUE(console.output.WaitFor("] " + kEmpty, gone));
    console.Type("refill");
    EXPECT_EQ(again.Receive(14), "pantrix refill");
}

TEST(ConsoleServerTest, TurnsAwayASecondClientWhileOneIsActive) {
    RunningConsole console;
    PlugInClient first(console.port);
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected"));
    PlugInClient second(console.port);
    EXPECT_TRUE(second.SeesClose());
    EXPECT_TRUE(console.output.WaitFor("Turned away a second connection"));

    // Turning the second client away must leave the first one working in both directions, so a
    // report and a command are both tried after it.
    first.Send("console " + kTooFar);
    EXPECT_TRUE(console.output.WaitFor("] " + kTooFar));
    console.Type("set 2");
    EXPECT_EQ(first.Receive(13), "pantrix set 2");
}

TEST(ConsoleServerTest, ShowsHostileBytesEscapedAndKeepsRunning) {
    RunningConsole console;
    PlugInClient plugin(console.port);
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected"));
    // The length is given because the literal holds a zero byte: 4 control bytes and the 7 of
    // "garbage" make 11. Without it the string would end after the third byte.
    plugin.Send(std::string("\x16\x03\x01\0garbage", 11));
    plugin.Send("console [Pantrix] Pantrix form Set1 [\x1b[2J\xff\xfe]");
    // A setout name that would show the rest of its line reversed.
    plugin.Send(
        "console [Pantrix] Pantrix form Set2 [\xE2\x80\xAE"
        "kcah]");
    // These 200 KiB hold no report at all. With the 70 KiB limit checked below, they can't be
    // shown as one line, and the report sent after them must still be recognised.
    plugin.Send(std::string(200 * 1024, 'z'));
    plugin.Send("console " + kEmpty);
    EXPECT_TRUE(console.output.WaitFor("(bytes outside a report) \\x16\\x03\\x01\\x00garbage"));
    EXPECT_TRUE(console.output.WaitFor("[Pantrix] Pantrix form Set1 [\\x1B[2J\\xFF\\xFE]"));
    EXPECT_TRUE(console.output.WaitFor("[Pantrix] Pantrix form Set2 [\\xE2\\x80\\xAEkcah]"));
    // This report was sent last, so waiting for it lets the earlier input be dealt with before the
    // loop looks through the captured lines.
    EXPECT_TRUE(console.output.WaitFor("] " + kEmpty));
    for (const std::string& line : console.output.Out()) {
        EXPECT_EQ(line.find('\x1b'), std::string::npos);
        EXPECT_LE(line.size(), 70U * 1024);
    }
}

// A log file name of this run's own (native and sanitizer runs go side by side), removed after.
struct ScratchLog {
    // The name is made once, when the object is built, so the test and the destructor use the same
    // one. A random number and a clock reading together keep parallel runs apart.
    const std::string path =
        ::testing::TempDir() + "pantrix_console_test_" + std::to_string(std::random_device{}()) +
        "_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".log";
    ~ScratchLog() { std::remove(path.c_str()); }
};

TEST(ConsoleServerTest, JsonOutputAndLogFile) {
    // Declared before the console and so destroyed after it: the log is removed only when the
    // console no longer runs. logPath refers into this object and needs it to stay alive too.
    const ScratchLog scratch;
    const std::string& logPath = scratch.path;
    {
        // The inner block closes the stream, so the line is on file before the console opens the
        // same path. It must still be there at the end, which shows that the log is appended to.
        std::ofstream earlier(logPath);
        earlier << "earlier line\n";
    }
    ConsoleOptions options;
    options.json = true;
    options.logPath = logPath;
    RunningConsole console(options);
    PlugInClient plugin(console.port);
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected"));
    plugin.Send("console " + kResult);
    // With the last argument false, only standard output is searched. The wait for "Plug-in
    // connected" above searches both streams, and in JSON mode that line must be on the other one
    // for the count of 1 below to hold.
    ASSERT_TRUE(console.output.WaitFor("\"kind\":\"result\"", 0, nullptr, false));
    // The input is ended before the log is read, so that the console has returned and its last
    // line has been written.
    EXPECT_EQ(console.EndInput(), 0);

    // Standard output holds the reports only.
    const std::vector<std::string> out = console.output.Out();
    ASSERT_EQ(out.size(), 1U);
    EXPECT_TRUE(out[0].starts_with("{\"time\":\"")) << out[0];
    EXPECT_TRUE(out[0].ends_with("\"text\":\"" + kResult + "\",\"kind\":\"result\"}")) << out[0];

    std::ifstream log(logPath);
    // An iterator built from nothing marks the end of the stream, so this reads the whole file.
    const std::string text{std::istreambuf_iterator<char>(log), {}};
    EXPECT_TRUE(text.starts_with("earlier line\n")) << text;
    // The log holds the plain message followed by a newline, even though standard output is JSON
    // in this run.
    EXPECT_NE(text.find(" " + kResult + "\n"), std::string::npos) << text;
}

TEST(ConsoleServerTest, SendHandsACommandOverAndPrintsTheReportsThatFollow) {
    RunningConsole console;
    CapturedOutput sendOutput;
    // No plug-in yet: refused, and the exit code says so.
    EXPECT_EQ(RunSend(console.controlPort, "set 5", false, sendOutput.Sinks()), 1);
    EXPECT_TRUE(sendOutput.WaitFor("Not sent: the plug-in is not connected"));

    PlugInClient plugin(console.port);
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected"));
    plugin.Send("console " + kEmpty);  // a key: the plug-in takes commands
    ASSERT_TRUE(console.output.WaitFor("] " + kEmpty));
    CapturedOutput sent;
    // RunSend blocks until its reports are in, while this thread has to play the plug-in, so it
    // needs a thread of its own. Without launch::async the call could be put off until
    // result.get(), and the Receive below would wait in vain. The output is declared before the
    // future because the future's destructor waits for the thread, which still writes there if an
    // ASSERT returns early.
    auto result = std::async(std::launch::async, [&] {
        return RunSend(console.controlPort, "set 5", true, sent.Sinks());
    });
    ASSERT_EQ(plugin.Receive(13), "pantrix set 5");
    plugin.Send("console " + kResult);
    EXPECT_EQ(result.get(), 0);
    const std::vector<std::string> lines = sent.Out();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], "{\"ok\":true,\"sent\":\"pantrix set 5\"}");
    EXPECT_NE(lines[1].find("\"text\":\"" + kResult + "\""), std::string::npos) << lines[1];

    CapturedOutput refused;
    EXPECT_EQ(RunSend(console.controlPort, "set 99", false, refused.Sinks()), 1);
    EXPECT_TRUE(refused.WaitFor("Not sent: setout 99 does not exist"));
}

// The list's reports come before its closing one, which alone answers it: "send" prints them all
// however long they take, and the next command waits for the closing report.
TEST(ConsoleServerTest, ListIsAnsweredByItsClosingReport) {
    using namespace std::chrono_literals;
    ConsoleOptions options;
    // The window is a quarter of the 400 ms pause below. If "send" took the first entry for the
    // answer, it would end during the pause and print fewer than the four lines expected.
    options.sendWindow = 100ms;
    options.answerTimeout = 10s;  // only the answer can release the next command here
    RunningConsole console(options);
    PlugInClient plugin(console.port);
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected"));
    // A first report (a key's): the plug-in takes commands, so they are paced on their answers.
    plugin.Send("console " + kEmpty);
    ASSERT_TRUE(console.output.WaitFor("] " + kEmpty));
    CapturedOutput sent;
    auto result = std::async(std::launch::async, [&] {
        return RunSend(console.controlPort, "list", false, sent.Sinks());
    });
    ASSERT_EQ(plugin.Receive(12), "pantrix list");
    // Typed while the list is still unanswered, so it has to wait its turn. The comparison of the
    // two indexes below proves that it was sent after the closing report.
    console.Type("preview 2");
    plugin.Send("console [Pantrix] Set0 [Kit] 2 entries, 12 items");
    std::this_thread::sleep_for(400ms);  // past the window "send" gets without an answer
    plugin.Send(
        "console [Pantrix] Set5 [\x1b[2Jred] 0 entries, 0 items (current)"
        "console [Pantrix] 2 setouts, current Set5");
    EXPECT_EQ(plugin.Receive(17), "pantrix preview 2");
    std::size_t closing = 0;
    std::size_t next = 0;
    // The console names the command that a report answers at the end of the line. The line "send"
    // prints for the same report ends without that addition, as the last check of this test shows.
    ASSERT_TRUE(console.output.WaitFor("] [Pantrix] 2 setouts, current Set5  (for pantrix list)", 0,
                                       &closing));
    ASSERT_TRUE(console.output.WaitFor("Sent: pantrix preview 2", 0, &next));
    EXPECT_LT(closing, next);

    EXPECT_EQ(result.get(), 0);
    const std::vector<std::string> lines = sent.Out();
    ASSERT_EQ(lines.size(), 4U) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "Sent: pantrix list");
    EXPECT_TRUE(lines[1].ends_with("] [Pantrix] Set0 [Kit] 2 entries, 12 items")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with("] [Pantrix] Set5 [\\x1B[2Jred] 0 entries, 0 items (current)"))
        << lines[2];
    EXPECT_TRUE(lines[3].ends_with("] [Pantrix] 2 setouts, current Set5")) << lines[3];
}

TEST(ConsoleServerTest, TurnsAwaySendConnectionsBeyondTheCapAtOnce) {
    ConsoleOptions options;
    // With two places, the two silent clients below are enough to have the next connection
    // refused, while the plug-in's own connection takes none of them.
    options.controlSessions = 2;
    RunningConsole console(options);
    PlugInClient plugin(console.port);
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected"));
    plugin.Send("console " + kEmpty);  // a key: the plug-in takes commands
    ASSERT_TRUE(console.output.WaitFor("] " + kEmpty));
    // Two programs that connect and say nothing fill the cap.
    PlugInClient idle(console.controlPort);
    PlugInClient alsoIdle(console.controlPort);

    CapturedOutput refused;
    EXPECT_EQ(RunSend(console.controlPort, "set 1", false, refused.Sinks()), 1);
    EXPECT_TRUE(console.output.WaitFor("Turned away a connection to port"));

    // A place comes free when one of them goes; the console notices that in its own time.
    idle.Close();
    int code = 1;
    // Each try that is still refused waits 100 ms before the next, up to 100 tries. These refusals
    // belong to the same run as the first one, so they must not add lines to the count below.
    for (int attempt = 0; attempt < 100 && code != 0; ++attempt) {
        CapturedOutput sent;
        code = RunSend(console.controlPort, "set 2", false, sent.Sinks());
        if (code != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_EQ(code, 0);
    // The first command to reach the plug-in is "set 2", so the refused "set 1" was never passed
    // on.
    EXPECT_EQ(plugin.Receive(13), "pantrix set 2");
    // One line for the whole run of refusals.
    std::size_t said = 0;
    for (const std::string& line : console.output.Out()) {
        said += line.find("Turned away a connection to port") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(said, 1U);
}

// A program that sends a command and then holds its connection, or resets it at once.
asio::ip::tcp::socket SendAndHold(asio::io_context& context, std::uint16_t port,
                                  const std::string& line, std::size_t receiveBuffer = 0) {
    asio::ip::tcp::socket socket(context);
    socket.open(asio::ip::tcp::v4());
    // The buffer is set between open and connect, because TCP settles the scale of its receive
    // window while connecting. Zero leaves the system's own size.
    if (receiveBuffer != 0) {
        socket.set_option(asio::socket_base::receive_buffer_size(static_cast<int>(receiveBuffer)));
    }
    socket.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port));
    asio::write(socket, asio::buffer(line + "\n"));
    // The caller gets the open socket and decides how it ends. The io_context passed in must
    // outlive it.
    return socket;
}

// Counts lines, not occurrences, on standard output only, and only those captured so far. It
// doesn't wait, so a caller first waits for something that shows the lines are there.
std::size_t CountLines(CapturedOutput& output, const std::string& text) {
    std::size_t count = 0;
    for (const std::string& line : output.Out()) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

TEST(ConsolePacingTest, ATypedCommandWaitsBehindNoMoreThanTheBound) {
    ConsoleOptions options;
    // The 30 programs below fit into 40 places, so a refusal here comes from the limit on waiting
    // commands and not from the cap on connections.
    options.controlSessions = 40;
    RunningConsole console(options);
    testing_support::AnsweringPlugIn plugin(console.port);
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected"));

    // Programs that send a command and wait, and programs that send one and go at once.
    asio::io_context context;
    std::vector<asio::ip::tcp::socket> waiting;
    for (int setout = 10; setout < 40; ++setout) {
        asio::ip::tcp::socket socket =
            SendAndHold(context, console.controlPort, "set " + std::to_string(setout));
        // Even setouts keep their connection and odd ones drop it, so the number in a received
        // command tells which kind of program sent it.
        if (setout % 2 == 0) {
            waiting.push_back(std::move(socket));
        } else {
            asio::error_code ignored;
            // Lingering for zero seconds makes close reset the connection instead of ending it in
            // the ordinary way, as when a program is killed.
            socket.set_option(asio::socket_base::linger(true, 0), ignored);
            socket.close(ignored);
        }
    }
    ASSERT_TRUE(console.output.WaitFor("Sent: pantrix set 10"));
    // Time for the console to read the other requests; should some come later, the typed command
    // only waits behind fewer.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The count taken before typing is the index the next receive will get. If it is 3 and the
    // typed command lands at index 5, two others went ahead of it.
    const std::size_t before = plugin.Receives().size();
    console.Type("set 2");
    const std::optional<std::size_t> typed = plugin.WaitFor("pantrix set 2");
    ASSERT_TRUE(typed);
    // The bound, and the one in flight when it was typed.
    EXPECT_LE(*typed - before, options.waitingCommands + 1);

    // Each receive held one command, and no command of a program that had gone was sent.
    for (const std::string& receive : plugin.Receives()) {
        // The search starts at 1 to pass over the word that opens the command. A second "pantrix"
        // further on would mean that two commands arrived in one receive.
        EXPECT_EQ(receive.find("pantrix", 1), std::string::npos) << receive;
        const int setout = std::stoi(receive.substr(std::string("pantrix set ").size()));
        EXPECT_TRUE(setout == 2 || setout % 2 == 0) << receive;
    }
    // The programs turned away were told so.
    std::size_t busy = 0;
    for (asio::ip::tcp::socket& socket : waiting) {
        std::string answer;
        asio::error_code error;
        // Some of these programs may have nothing to read, and a blocking read would then hang the
        // test. Here it fails at once and leaves the answer empty, which doesn't count as busy.
        socket.non_blocking(true);
        std::array<char, 512> buffer{};
        const std::size_t length = socket.read_some(asio::buffer(buffer), error);
        answer.assign(buffer.data(), error ? 0 : length);
        busy += answer.find("the console is busy") != std::string::npos ? 1 : 0;
    }
    EXPECT_GE(busy, 1U);
}

TEST(ConsolePacingTest, ASessionWhoseProgramNeverReadsEndsAtItsWindow) {
    ConsoleOptions options;
    options.controlSessions = 1;
    RunningConsole console(options);
    testing_support::AnsweringPlugIn plugin(console.port);
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected"));

    // Takes the only place, and reads nothing while the plug-in reports a lot.
    asio::io_context context;
    // The receive buffer of 4096 bytes fills quickly since nobody reads it, so what the console
    // writes to this program soon has nowhere to go. With one place in all, "set 3" can get in
    // only once this session has ended.
    asio::ip::tcp::socket silent = SendAndHold(context, console.controlPort, "set 1", 4096);
    ASSERT_TRUE(plugin.WaitFor("pantrix set 1"));
    std::atomic<bool> reporting = true;
    // No ASSERT may stand between here and the join: returning early would destroy a running
    // std::thread, which terminates the whole test program.
    std::thread reports([&] {
        const std::string message = "[Pantrix] Pantrix form Set9 [" + std::string(200, 'n') + "]";
        for (int sent = 1; reporting; ++sent) {
            plugin.Report(message);
            if (sent % 50 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    int code = 1;
    for (int attempt = 0; attempt < 100 && code != 0; ++attempt) {
        CapturedOutput sent;
        code = RunSend(console.controlPort, "set 3", false, sent.Sinks());
        if (code != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    reporting = false;
    reports.join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(plugin.WaitFor("pantrix set 3"));
}

const std::string kLoading = "The plug-in takes commands once the save is loaded";

// The plug-in connects long before it takes commands: nothing typed meanwhile is released by a
// time-out, and "Sent:" is shown once the plug-in has begun taking them.
TEST(ConsolePacingTest, CommandsTypedWhileThePlugInLoadsAreCarriedOutInOrder) {
    ConsoleOptions options;
    // Much shorter than the 800 ms pause below, so a command released by a time-out would show up
    // within the test.
    options.answerTimeout = std::chrono::milliseconds(100);
    RunningConsole console(options);
    PlugInClient plugin(console.port);
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected"));
    console.Type("set 5");
    console.Type("default");
    console.Type("reload");
    ASSERT_TRUE(console.output.WaitFor(kLoading));
    // The first command is already on the wire, but the console doesn't call it sent until the
    // plug-in gives a sign of taking commands. Hence the count of 0 below.
    EXPECT_EQ(plugin.Receive(13), "pantrix set 5");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // many time-outs
    EXPECT_EQ(CountLines(console.output, "Sent:"), 0U);
    EXPECT_EQ(CountLines(console.output, kLoading), 1U);

    // Its first pass takes the command that waited on the wire.
    plugin.Send("console " + kResult);
    std::size_t sent = 0;
    std::size_t answer = 0;
    ASSERT_TRUE(console.output.WaitFor("Sent: pantrix set 5", 0, &sent));
    ASSERT_TRUE(console.output.WaitFor("] " + kResult, 0, &answer));
    EXPECT_LT(sent, answer);
    EXPECT_EQ(plugin.Receive(15), "pantrix default");
    plugin.Send("console [Pantrix] Pantrix form Set3 [Kit]");
    EXPECT_EQ(plugin.Receive(14), "pantrix reload");
    // The last command is announced without an answer of its own, because the reports before it
    // have shown that the plug-in takes commands.
    EXPECT_TRUE(console.output.WaitFor("Sent: pantrix reload"));
}

TEST(ConsolePacingTest, SendWhileThePlugInLoadsIsAnsweredOnceItIsTakenOrThatItWasNot) {
    ConsoleOptions options;
    options.sendHoldLimit = std::chrono::milliseconds(300);
    RunningConsole console(options);
    PlugInClient plugin(console.port);
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected"));
    console.Type("set 3");
    ASSERT_EQ(plugin.Receive(13), "pantrix set 3");
    // Held behind it for longer than its program waits: never sent.
    CapturedOutput late;
    // "set 3" is on the wire without an answer, so "set 4" waits behind it until the 300 ms are
    // over and is then given up. That "reload" is the next command received shows it was dropped
    // for good.
    EXPECT_EQ(RunSend(console.controlPort, "set 4", false, late.Sinks()), 1);
    EXPECT_TRUE(late.WaitFor("Not sent: the plug-in has not started taking commands"));
    EXPECT_TRUE(late.Out().empty());
    plugin.Send("console [Pantrix] Pantrix form Set3 [Kit]");
    console.Type("reload");
    EXPECT_EQ(plugin.Receive(14), "pantrix reload");

    // The first command on the wire: its program waits, however long the game takes to load,
    // and hears "ok" once the plug-in has taken it.
    RunningConsole patient(options);
    PlugInClient loading(patient.port);
    ASSERT_TRUE(patient.output.WaitFor("Plug-in connected"));
    CapturedOutput sent;
    auto result = std::async(std::launch::async, [&] {
        return RunSend(patient.controlPort, "set 6", true, sent.Sinks());
    });
    ASSERT_EQ(loading.Receive(13), "pantrix set 6");
    ASSERT_TRUE(
        sent.WaitFor("{\"waiting\":\"The plug-in takes commands once the save is loaded\"}"));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // past the hold limit
    // After twice the hold limit, the notice of waiting is still the only line: the limit doesn't
    // apply to a command already on the wire.
    EXPECT_EQ(sent.Out().size(), 1U);
    loading.Send("console [Pantrix] Pantrix form Set6 [Kit]");
    EXPECT_EQ(result.get(), 0);
    const std::vector<std::string> lines = sent.Out();
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[1], "{\"ok\":true,\"sent\":\"pantrix set 6\"}");
    EXPECT_NE(lines[2].find("Pantrix form Set6 [Kit]"), std::string::npos) << lines[2];
}

TEST(ConsolePacingTest, APlugInThatLeavesWhileLoadingCarriedOutNothing) {
    RunningConsole console;
    {
        PlugInClient plugin(console.port);
        ASSERT_TRUE(console.output.WaitFor("Plug-in connected"));
        console.Type("set 5");
        console.Type("default");
        ASSERT_TRUE(console.output.WaitFor(kLoading));
        EXPECT_EQ(plugin.Receive(13), "pantrix set 5");
        plugin.Close();
    }
    std::size_t gone = 0;
    // Both commands count: "default", which was still queued, and "set 5", which had been received
    // but never answered by a report.
    ASSERT_TRUE(console.output.WaitFor("2 command(s) were not sent.", 0, &gone));
    EXPECT_EQ(CountLines(console.output, "Sent:"), 0U);

    // The next connection is a plug-in that loads again. A program whose command was on the wire
    // to the one that left hears that it was not carried out.
    PlugInClient again(console.port);
    std::size_t connected = 0;
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected", gone, &connected));
    CapturedOutput sent;
    auto result = std::async(std::launch::async, [&] {
        return RunSend(console.controlPort, "undo", false, sent.Sinks());
    });
    // Searched from the new connection's line on, as the first connection has already produced the
    // same notice.
    ASSERT_TRUE(console.output.WaitFor(kLoading, connected));
    EXPECT_EQ(again.Receive(12), "pantrix undo");
    ASSERT_TRUE(sent.WaitFor("Waiting: The plug-in takes commands once the save is loaded"));
    again.Close();
    EXPECT_EQ(result.get(), 1);
    EXPECT_TRUE(sent.WaitFor("Not sent: the plug-in disconnected before the command was sent"));
}

TEST(ConsolePacingTest, AFloodOnThePlugInsPortGivesOneLine) {
    RunningConsole console;
    PlugInClient plugin(console.port);
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected"));
    for (int i = 0; i < 300; ++i) {
        PlugInClient extra(console.port);
        // Each extra client also sends a command, which must not reach the plug-in: the 14 bytes
        // read below have to be "pantrix reload" and nothing else.
        extra.Send("pantrix set 1");
        extra.Close();
    }
    // The plug-in is still served, after all of them.
    console.Type("reload");
    EXPECT_EQ(plugin.Receive(14), "pantrix reload");
    EXPECT_EQ(CountLines(console.output, "Turned away a second connection"), 1U);
}

TEST(ConsolePacingTest, ATurnedAwayProgramReadsWhy) {
    ConsoleOptions options;
    options.controlSessions = 1;
    RunningConsole console(options);
    PlugInClient plugin(console.port);
    ASSERT_TRUE(console.output.WaitFor("Plug-in connected"));
    PlugInClient idle(console.controlPort);
    // Closing a TCP connection with unread input can reset it and lose text already written. The
    // reason for the refusal has to arrive in each of the twenty tries.
    for (int i = 0; i < 20; ++i) {
        CapturedOutput refused;
        EXPECT_EQ(RunSend(console.controlPort, "set 1", false, refused.Sinks()), 1);
        EXPECT_TRUE(refused.WaitFor("Not sent: the console is busy")) << i;
    }
}

// Something else on the control port: answers one request with `answer`, then closes.
struct FakeConsole {
    // The acceptor is already listening when the thread starts, as members are built before the
    // constructor's body runs. A client may therefore connect as soon as the object exists, even
    // before accept is called.
    explicit FakeConsole(std::string answer) {
        server = std::thread([this, answer = std::move(answer)] {
            // The calls that take this error code don't throw; an exception leaving the thread
            // would end the program.
            asio::error_code error;
            asio::ip::tcp::socket socket = acceptor.accept(error);
            std::string request;
            asio::read_until(socket, asio::dynamic_buffer(request), '\n', error);
            asio::write(socket, asio::buffer(answer), error);
            socket.shutdown(asio::ip::tcp::socket::shutdown_both, error);
        });
    }
    // Waits for the one connection to be served. If nobody connects, accept never returns and
    // neither does this, so each FakeConsole needs a client.
    ~FakeConsole() { server.join(); }

    // The order of these members matters: the acceptor needs the context, and the port is read
    // from the acceptor after the system has picked a free one.
    asio::io_context context;
    asio::ip::tcp::acceptor acceptor{context,
                                     asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    const std::uint16_t port = acceptor.local_endpoint().port();
    std::thread server;
};

struct FakeAnswerCase {
    const char* name;
    bool json;
    std::string answer;
    std::vector<std::string> out;
    std::vector<std::string> err;
};

// GoogleTest finds this by the type's namespace and prints the case's name in place of its raw
// bytes.
void PrintTo(const FakeAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

const FakeAnswerCase kFakeAnswers[] = {
    {"sent_and_report",
     false,
     R"({"ok":true,"sent":"pantrix set 5\u001b[2J\nSent: pantrix set 9"})"
     "\n"
     R"({"time":"2024-05-01 20:16:10.611\u001b]0;x\u0007","text":"[Pantrix] )"
     "\xE2\x80\xAE"
     R"(evil\r"})"
     "\n",
     {R"(Sent: pantrix set 5\x1B[2J\x0ASent: pantrix set 9)",
      R"([20:16:10.611\x1B]0;x\x07] [Pantrix] \xE2\x80\xAEevil\x0D)"},
     {}},
    {"error",
     false,
     "{\"ok\":false,\"error\":\"\\u001b[31mfake\xC2\x9B\"}\n",
     {},
     {R"(Not sent: \x1B[31mfake\xC2\x9B)"}},
    {"json",
     true,
     "{\"ok\":true,\r\"sent\":\"pantrix set 5\xE2\x80\xAE\"}\n",
     {R"({"ok":true, "sent":"pantrix set 5\u202e"})"},
     {}},
};

class FakeAnswerTest : public testing::TestWithParam<FakeAnswerCase> {};

TEST_P(FakeAnswerTest, SendShowsTheAnswerEscaped) {
    const FakeAnswerCase& c = GetParam();
    FakeConsole fake(c.answer);
    CapturedOutput output;
    RunSend(fake.port, "set 5", c.json, output.Sinks());
    // Whole lists are compared, so an additional line or one on the wrong stream fails too. The
    // exit code is not looked at.
    EXPECT_EQ(output.Out(), c.out);
    EXPECT_EQ(output.Err(), c.err);
}

INSTANTIATE_TEST_SUITE_P(Answers, FakeAnswerTest, testing::ValuesIn(kFakeAnswers));

TEST(ConsoleServerTest, SendFailsWhenNoConsoleRuns) {
    CapturedOutput output;
    EXPECT_EQ(RunSend(testing_support::UnusedPort(), "set 5", false, output.Sinks()), 1);
    EXPECT_TRUE(output.WaitFor("No pantrix-console is running"));
}

TEST(ConsoleServerTest, SaysSoWhenThePortIsTaken) {
    asio::io_context context;
    // Stays open to the end of the test, so the port is still held when RunConsole tries to listen
    // on it.
    asio::ip::tcp::acceptor taken(context,
                                  asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    ConsoleOptions options;
    options.port = taken.local_endpoint().port();
    CapturedOutput output;
    EXPECT_EQ(RunConsole(options, output.Sinks(), [] { return std::optional<std::string>(); }), 1);
    EXPECT_TRUE(output.WaitFor("is already in use"));
}

TEST(ConsoleServerTest, ListensOnOtherMachinesOnlyWhenAllowed) {
    ConsoleOptions options;
    options.bindAddress = "0.0.0.0";
    options.port = 0;
    CapturedOutput output;
    // Options that are refused give exit code 2, unlike the 1 for a port that is taken. RunConsole
    // is called on this thread, so it has to return by itself.
    EXPECT_EQ(RunConsole(options, output.Sinks(), [] { return std::optional<std::string>(); }), 2);
    EXPECT_TRUE(output.WaitFor("--allow-remote"));

    // The same output is used again, which works because the two messages have no text in common
    // that the waits look for.
    options.bindAddress = "not an address";
    EXPECT_EQ(RunConsole(options, output.Sinks(), [] { return std::optional<std::string>(); }), 2);
    EXPECT_TRUE(output.WaitFor("--bind needs an IP address"));
}

}  // namespace
}  // namespace pantrix::tool
