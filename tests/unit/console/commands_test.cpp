// Connection steps, reports and command dispatch against scripted socket calls and recording
// stand-ins for the settings, the last setout file and the refill.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/report_stream.h"
#include "config/last_setout.h"
#include "config/settings.h"
#include "console_fakes.h"
#include "fake_socket.h"
#include "link/console_link.h"
#include "platform/socket.h"
#include "plugin/console_commands.h"
#include "recording_loader.h"

namespace {

using pantrix::ConsoleCommand;
using pantrix::ConsoleCommandKind;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Case names as ctest shows them.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& test) {
    // The Connect and Dispatch tables share this template; it needs nothing of a case but a name
    // field.
    return test.param.name;
}

// The link, the settings, the current setout and the recorded calls are global, so without a reset
// before each test one case would see the events and the setout of the one before. Tests start
// with the link down and call LinkUp if they need it.
class ConsoleFixture : public testing::Test {
  protected:
    // Runs before the test body, so scripts, log thresholds and load actions have to be set inside
    // the test; set any earlier they would be wiped here.
    void SetUp() override {
        testing_loader::Reset();
        console_fakes::Reset();
        fake_socket::Reset();
    }

    // Sets both fields without running ConnectConsole, so no connection steps or lines appear
    // among the results. The 7 is the number that comes back in events such as "send 7" and
    // "receive 7 up to 1023".
    static void LinkUp() {
        pantrix::g_consoleLink.socket = 7;
        pantrix::g_consoleLink.connected = true;
    }
};

// --- Connection ----------------------------------------------------------------------------------

struct ConnectCase {
    const char* name;
    // What the fake socket answers at each step.
    fake_socket::Script script;
    bool result;
    // The socket left in the link: 0 if startup failed and none was asked for, kInvalid if
    // creation failed or the socket was closed again, 7 after success.
    std::uint64_t socketAfter;
    // The socket calls in order. The list ends where the steps must stop, so a call made after a
    // failure breaks the case.
    std::vector<std::string> calls;
    std::vector<std::string> lines;
};

void PrintTo(const ConnectCase& c, std::ostream* out) {
    *out << c.name;
}

// Takes one answer per connection step, in the order the steps run. With true, a valid socket,
// true and true it scripts a success; the first bad answer decides where the connection stops, and
// the later ones are not reached.
fake_socket::Script Failing(bool startup, std::uint64_t socket, bool connect, bool nonBlocking) {
    fake_socket::Script script;
    script.startupSucceeds = startup;
    script.socket = socket;
    script.connectSucceeds = connect;
    script.nonBlockingSucceeds = nonBlocking;
    return script;
}

constexpr std::uint64_t kInvalid = pantrix::net::kInvalidSocket;

class Connect : public ConsoleFixture, public testing::WithParamInterface<ConnectCase> {};

// Checks the result, the calls, the log lines and the link together, because a failure must both
// stop the steps and leave the link in a state that later code can read.
TEST_P(Connect, RunsItsStepsInOrderAndStopsAtTheFirstFailure) {
    const ConnectCase& c = GetParam();
    // Has to be in place before ConnectConsole runs, as the fake answers from the current script.
    fake_socket::Current() = c.script;

    EXPECT_EQ(pantrix::ConnectConsole(), c.result);

    // The socket fakes write into the same list as the fakes for the setout file and the refill,
    // so one comparison covers the order across both.
    EXPECT_EQ(console_fakes::Events(), c.calls);
    EXPECT_EQ(testing_loader::Texts(), c.lines);
    EXPECT_EQ(pantrix::g_consoleLink.socket, c.socketAfter);
    // Holds after success too: ConnectConsole reports through its return value and leaves
    // connected alone.
    EXPECT_FALSE(pantrix::g_consoleLink.connected) << "the worker stores the result, not the link";
}

// The line "Create the socket" is written between startup and socket creation, so it is absent
// when startup fails and present in the other cases. Once a socket exists, a failure closes it and
// puts kInvalid into the link: if non-blocking mode fails on socket 7, "close 7" is the last call
// and socketAfter is kInvalid, not 7.
INSTANTIATE_TEST_SUITE_P(
    Console, Connect,
    testing::Values(
        ConnectCase{"success",
                    Failing(true, 7, true, true),
                    true,
                    7,
                    {"startup", "socket", "connect 7 port 50382", "non-blocking 7"},
                    {"[Pantrix] [Console] Create the socket", "[Pantrix] [Console] Success"}},
        ConnectCase{"startup_fails",
                    Failing(false, 7, true, true),
                    false,
                    0,
                    {"startup"},
                    {"[Pantrix] [Console] Can't Initialize winsock!"}},
        ConnectCase{
            "socket_fails",
            Failing(true, kInvalid, true, true),
            false,
            kInvalid,
            {"startup", "socket"},
            {"[Pantrix] [Console] Create the socket", "[Pantrix] [Console] INVALID_SOCKET"}},
        // The socket is not left open for the life of the game.
        ConnectCase{"connect_fails_closes_the_socket",
                    Failing(true, 7, false, true),
                    false,
                    kInvalid,
                    {"startup", "socket", "connect 7 port 50382", "close 7"},
                    {"[Pantrix] [Console] Create the socket", "[Pantrix] [Console] Failed"}},
        ConnectCase{
            "non_blocking_fails_closes_the_socket",
            Failing(true, 7, true, false),
            false,
            kInvalid,
            {"startup", "socket", "connect 7 port 50382", "non-blocking 7", "close 7"},
            {"[Pantrix] [Console] Create the socket", "[Pantrix] [Console] ioctlsocket fail"}}),
    CaseName<ConnectCase>);

// --- Reports -------------------------------------------------------------------------------------

TEST(ConsoleWire, IsConsoleAndTheMessageWithNothingAfter) {
    EXPECT_EQ(pantrix::ReportWireBytes("[Pantrix] setout is empty"),
              "console [Pantrix] setout is empty");
    // 8 bytes for "console " and 25 for the message: no line end and no terminating zero is sent.
    EXPECT_EQ(pantrix::ReportWireBytes("[Pantrix] setout is empty").size(), 33u);
    // An empty message still gives the bare prefix and not an empty send.
    EXPECT_EQ(pantrix::ReportWireBytes(""), "console ");
    // The explicit length 4 keeps the zero byte. The message passes through uncut, so the wire has
    // 8 + 4 = 12 bytes.
    const std::string binary("a\0\n\xff", 4);
    EXPECT_EQ(pantrix::ReportWireBytes(binary), std::string("console a\0\n\xff", 12));
}

// A "console " inside a message (a setout name may hold any bytes) would start a report of its
// own on the wire: its blank goes as "\x20", so "console " stands only at a report's start.
TEST(ConsoleWire, HoldsConsoleOnlyAtTheStartOfEachReport) {
    // The match is exact and includes the blank. In "consoleconsole [" the first "console" is
    // followed by a letter and stays, the second loses its blank; "Console ", "consolE " and
    // "console]" stay as they are. Text that already holds "console\x20" has no blank to replace
    // and is not escaped twice.
    const struct {
        std::string message;
        std::string wire;
    } cases[] = {
        {"[Pantrix] Set7 [console [Pantrix] x] 1 entries, 2 items",
         "console [Pantrix] Set7 [console\\x20[Pantrix] x] 1 entries, 2 items"},
        {"console console ", "console console\\x20console\\x20"},
        {"consoleconsole [", "console consoleconsole\\x20["},
        {"[Pantrix] Set1 [Console console\\x20 consolE ]",
         "console [Pantrix] Set1 [Console console\\x20 consolE ]"},
        {"[Pantrix] Set2 [console]", "console [Pantrix] Set2 [console]"},
    };
    for (const auto& c : cases) {
        const std::string wire = pantrix::ReportWireBytes(c.message);
        EXPECT_EQ(wire, c.wire) << c.message;
        // The search starts at 1 to pass over the prefix at 0; a hit further on would make the
        // receiver begin a new report there.
        EXPECT_EQ(wire.find("console ", 1), std::string::npos) << c.message;
    }
}

using Report = ConsoleFixture;

// The forged report of a setout name: the console program splits the wire into the two reports
// that were made, the name kept recognisable inside its own; the log keeps the name as it is.
TEST_F(Report, ASetoutNameThatHoldsAReportStaysInsideItsOwnReport) {
    // Goes the whole way from Report through the wire to the console program's splitter, so both
    // ends have to agree on the prefix and on its escaped form.
    LinkUp();
    // Holds the prefix followed by a believable report. Sent unescaped, it would be split off as a
    // report of its own, making three where two were made.
    const std::string name = "console [Pantrix] Pantrix form Set7 [x] ";
    pantrix::Report("[Pantrix] Set0 [" + name + "] 2 entries, 12 items");
    pantrix::Report("[Pantrix] 1 setouts, current Set0");

    // Joins the sends into one string, because a stream socket keeps no borders between them; the
    // splitter has to find the reports from the bytes alone.
    std::string stream;
    for (const std::string& sent : fake_socket::Sent()) {
        stream += sent;
    }
    pantrix::tool::ReportStream reports;
    auto pieces = pantrix::tool::TakeBytes(reports, stream);
    // A report has no end mark on the wire, and nothing follows the last one to show that it is
    // over, so what the splitter still holds has to be asked for.
    const auto rest = pantrix::tool::Flush(reports);
    pieces.insert(pieces.end(), rest.begin(), rest.end());
    using Piece = pantrix::tool::Piece;
    EXPECT_THAT(pieces, ElementsAre(Piece{true,
                                          "[Pantrix] Set0 [console\\x20[Pantrix] Pantrix form Set7 "
                                          "[x] ] 2 entries, 12 items"},
                                    Piece{true, "[Pantrix] 1 setouts, current Set0"}));
    // The log gets the message before escaping, with the blank of the name intact.
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] Set0 [" + name + "] 2 entries, 12 items",
                            "[Pantrix] 1 setouts, current Set0"));
}

TEST_F(Report, WhileUpLogsAndSendsTheWireBytesInOneSend) {
    LinkUp();
    pantrix::Report("[Pantrix] Too far away from supply point");
    EXPECT_THAT(fake_socket::Sent(),
                ElementsAre("console [Pantrix] Too far away from supply point"));
    // One event for the whole report: sending the prefix and the message separately would show up
    // as two.
    EXPECT_THAT(console_fakes::Events(), ElementsAre("send 7"));
    // ASSERT and not EXPECT, since the lines below index element 0, which must not happen on an
    // empty list.
    ASSERT_EQ(testing_loader::Lines().size(), 1u);
    EXPECT_EQ(testing_loader::Lines()[0].level, loader::Info);
    EXPECT_EQ(testing_loader::Lines()[0].text, "[Pantrix] Too far away from supply point");
}

// The threshold holds back the log line alone. Were the send tied to the log, raising the level
// would silence the console as well.
TEST_F(Report, IsSentWhateverTheLogThreshold) {
    LinkUp();
    testing_loader::SetMinLogLevel(loader::Error);
    pantrix::Report("[Pantrix] setout is empty");
    EXPECT_THAT(fake_socket::Sent(), ElementsAre("console [Pantrix] setout is empty"));
    EXPECT_THAT(testing_loader::Texts(), IsEmpty());
}

// The connected flag decides, not the socket number: with socket 7 set and connected false there
// is still no send, and the message goes to the log.
TEST_F(Report, WhileDownOrNeverTriedOnlyLogs) {
    pantrix::Report("[Pantrix] setout is empty");
    pantrix::g_consoleLink.socket = 7;  // after "Failed": a socket, but no link
    pantrix::Report("[Pantrix] Pantrix form Set3 [Hunt]");
    EXPECT_THAT(console_fakes::Events(), IsEmpty());
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] setout is empty", "[Pantrix] Pantrix form Set3 [Hunt]"));
}

// --- Dispatch ------------------------------------------------------------------------------------

struct DispatchCase {
    const char* name;
    ConsoleCommand command;
    std::vector<std::string> lines;
    // Calls to the fakes in order. An empty list says that the command neither wrote the setout
    // file nor refilled nor sent anything.
    std::vector<std::string> events;
    // 12 means that the command left the current setout alone.
    std::int32_t setoutAfter;
};

void PrintTo(const DispatchCase& c, std::ostream* out) {
    *out << c.name;
}

// Every case starts with current setout 12, DefaultSetout 3 and the link up.
class Dispatch : public ConsoleFixture, public testing::WithParamInterface<DispatchCase> {};

// The current setout 12 and the default 3 differ from each other and from the numbers in the
// commands, so a result shows which source it came from. The link is up so that a command which
// sends its line shows it as a "send 7" event.
TEST_P(Dispatch, WritesItsLineChangesTheSetoutAndRefillsAsTheCommandSays) {
    const DispatchCase& c = GetParam();
    LinkUp();
    pantrix::g_currentSetout = 12;
    pantrix::g_settings.DefaultSetout = 3;

    pantrix::RunConsoleCommand(c.command);

    EXPECT_EQ(testing_loader::Texts(), c.lines);
    // Order counts: "save 3" before "refill 3" says that the file is written first. Both fakes
    // read the current setout when called, so the number also proves that it was changed before
    // either call.
    EXPECT_EQ(console_fakes::Events(), c.events);
    EXPECT_EQ(pantrix::g_currentSetout, c.setoutAfter);
}

ConsoleCommand Set(std::int32_t n) {
    return {ConsoleCommandKind::Set, n};
}

// Setouts 0 to 79 are accepted. 80, -1 and the 32-bit limits get the "invalid setout number" line
// and change nothing, with no file and no refill. An invalid command is different: it refills
// setout 12 but saves nothing, as the setout has not changed. Reload alone sends its line to the
// console, before it loads. The smallest number is written -2147483647 - 1 because 2147483648 does
// not fit a 32-bit int and the minus sign is not part of the literal.
INSTANTIATE_TEST_SUITE_P(
    Console, Dispatch,
    testing::Values(
        DispatchCase{"none", {}, {}, {}, 12},
        DispatchCase{"default",
                     {ConsoleCommandKind::Default, 0},
                     {"[Pantrix] [Console] change setout to default 3"},
                     {"save 3", "refill 3"},
                     3},
        DispatchCase{
            "set_0", Set(0), {"[Pantrix] [Console] change setout to 0"}, {"save 0", "refill 0"}, 0},
        DispatchCase{"set_79",
                     Set(79),
                     {"[Pantrix] [Console] change setout to 79"},
                     {"save 79", "refill 79"},
                     79},
        DispatchCase{"set_80", Set(80), {"[Pantrix] [Console] invalid setout number 80"}, {}, 12},
        DispatchCase{
            "set_minus_1", Set(-1), {"[Pantrix] [Console] invalid setout number -1"}, {}, 12},
        DispatchCase{"set_int_max",
                     Set(2147483647),
                     {"[Pantrix] [Console] invalid setout number 2147483647"},
                     {},
                     12},
        DispatchCase{"set_int_min",
                     Set(-2147483647 - 1),
                     {"[Pantrix] [Console] invalid setout number -2147483648"},
                     {},
                     12},
        DispatchCase{"reload_echoes_and_loads_without_refill",
                     {ConsoleCommandKind::Reload, 0},
                     {"[Pantrix] [Console] Reoload Plugin"},
                     {"send 7", "load configuration"},
                     12},
        DispatchCase{"undo_keeps_the_setout_and_writes_no_file",
                     {ConsoleCommandKind::Undo, 0},
                     {},
                     {"undo"},
                     12},
        // The looks only read: no line of their own, no file, the setout stays.
        DispatchCase{"list", {ConsoleCommandKind::List, 0}, {}, {"list"}, 12},
        DispatchCase{
            "preview_of_a_number", {ConsoleCommandKind::Preview, 4}, {}, {"preview 4"}, 12},
        DispatchCase{"preview_of_the_current_setout",
                     {ConsoleCommandKind::Preview, 0, true},
                     {},
                     {"preview 12"},
                     12},
        DispatchCase{"preview_80_answers_as_set_80",
                     {ConsoleCommandKind::Preview, 80},
                     {"[Pantrix] [Console] invalid setout number 80"},
                     {},
                     12},
        DispatchCase{"preview_minus_1_answers_as_set_minus_1",
                     {ConsoleCommandKind::Preview, -1},
                     {"[Pantrix] [Console] invalid setout number -1"},
                     {},
                     12},
        DispatchCase{"invalid_refills_the_current_setout",
                     {ConsoleCommandKind::Invalid, 0},
                     {"[Pantrix] [Console] Invalid Command -> change setout to last valid 12"},
                     {"refill 12"},
                     12}),
    CaseName<DispatchCase>);

// Runs the same command twice with the setting changed in between. A default remembered from the
// first run would give 3 again instead of 41.
TEST_F(ConsoleFixture, DefaultUsesTheDefaultSetoutOfThatMoment) {
    pantrix::g_settings.DefaultSetout = 3;
    pantrix::RunConsoleCommand({ConsoleCommandKind::Default, 0});
    pantrix::g_settings.DefaultSetout = 41;
    pantrix::RunConsoleCommand({ConsoleCommandKind::Default, 0});
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] [Console] change setout to default 3",
                            "[Pantrix] [Console] change setout to default 41"));
    EXPECT_THAT(console_fakes::Events(), ElementsAre("save 3", "refill 3", "save 41", "refill 41"));
}

// The load may change the current setout itself, here to 9; writing back the number from before
// the load would undo that. With the link down no "send" event comes before the load.
TEST_F(ConsoleFixture, ReloadWithTheLinkDownOnlyLogsAndKeepsWhatTheLoadSet) {
    // Stands in for a configuration that brings its own current setout; the fake runs it inside
    // the load.
    console_fakes::OnLoadConfiguration([] { pantrix::g_currentSetout = 9; });
    pantrix::RunConsoleCommand({ConsoleCommandKind::Reload, 0});
    EXPECT_THAT(testing_loader::Texts(), ElementsAre("[Pantrix] [Console] Reoload Plugin"));
    EXPECT_THAT(console_fakes::Events(), ElementsAre("load configuration"));
    EXPECT_EQ(pantrix::g_currentSetout, 9);
}

// --- Polling -------------------------------------------------------------------------------------

using Poll = ConsoleFixture;

TEST_F(Poll, NeverReceivesWhileTheLinkIsNotUp) {
    const std::uint64_t sockets[] = {0, kInvalid, 7};  // never tried, socket failed, Failed
    for (std::uint64_t socket : sockets) {
        pantrix::g_consoleLink = {socket, false};
        // Puts a valid command in waiting on every turn, so a receive made by mistake would change
        // the setout and be seen, rather than find nothing.
        fake_socket::Current().received = {"pantrix set 5"};
        pantrix::PollConsoleCommands();
    }
    EXPECT_THAT(console_fakes::Events(), IsEmpty());
    EXPECT_THAT(testing_loader::Texts(), IsEmpty());
}

// The two lines arrive in one receive and only the first is carried out; the reload is dropped,
// not kept for the next pass. The second pass receives again, finds nothing and does nothing more.
TEST_F(Poll, ReceivesOncePerPassAtMost1023BytesAndTakesOneCommand) {
    LinkUp();
    fake_socket::Current().received = {"pantrix set 5\npantrix reload\n"};
    pantrix::PollConsoleCommands();
    pantrix::PollConsoleCommands();  // nothing waiting: -1
    EXPECT_THAT(console_fakes::Events(),
                ElementsAre("receive 7 up to 1023", "save 5", "refill 5", "receive 7 up to 1023"));
    EXPECT_THAT(testing_loader::Texts(), ElementsAre("[Pantrix] [Console] change setout to 5"));
}

TEST_F(Poll, ZeroesTheBufferBeforeEachReceive) {
    // Later texts are beginnings of the first. Without zeroing, "pantrix" or "pantrix set" laid
    // over "pantrix set 42" would read as the full command again and save 42 a second time. The
    // fourth pass has no text waiting and must not find an old one either.
    LinkUp();
    // A second receive of a shorter text must not see the tail of the first.
    fake_socket::Current().received = {"pantrix set 42", "pantrix", "pantrix set"};
    for (int pass = 0; pass < 4; ++pass) {
        pantrix::PollConsoleCommands();
    }
    EXPECT_THAT(testing_loader::Texts(), ElementsAre("[Pantrix] [Console] change setout to 42"));
    EXPECT_THAT(console_fakes::Events(),
                ElementsAre("receive 7 up to 1023", "save 42", "refill 42", "receive 7 up to 1023",
                            "receive 7 up to 1023", "receive 7 up to 1023"));
}

// The 1023 bytes hold the 12 of "pantrix set " and 1011 digits, with no line end or zero among
// them. The number must stop at the end of what was received; it clamps to 2147483647 and is
// refused as out of range.
TEST_F(Poll, AFullReceiveEndsInsideTheBuffer) {
    LinkUp();
    std::string burst = "pantrix set ";
    burst.resize(4096, '5');  // the fake copies only the 1023 bytes asked for
    fake_socket::Current().received = {burst};
    pantrix::PollConsoleCommands();
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] [Console] invalid setout number 2147483647"));
}

// "x" matches no command word, so the current setout 4 is refilled. There is no "save 4" event,
// because the setout stays what it was.
TEST_F(Poll, KeywordBlankAndOneLetterIsAnInvalidCommandThatRefills) {
    LinkUp();
    pantrix::g_currentSetout = 4;
    fake_socket::Current().received = {"pantrix x"};
    pantrix::PollConsoleCommands();
    EXPECT_THAT(
        testing_loader::Texts(),
        ElementsAre("[Pantrix] [Console] Invalid Command -> change setout to last valid 4"));
    EXPECT_THAT(console_fakes::Events(), ElementsAre("receive 7 up to 1023", "refill 4"));
}

}  // namespace
