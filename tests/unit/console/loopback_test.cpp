// The console link over real loopback sockets against a stand-in console program: natively on BSD
// sockets, and in the Windows build on Winsock under Wine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>

#include "config/last_setout.h"
#include "console_fakes.h"
#include "link/console_link.h"
#include "link/link_wait.h"
#include "link/reconnect.h"
#include "loopback_server.h"
#include "platform/os.h"
#include "platform/socket.h"
#include "plugin/console_commands.h"
#include "recording_loader.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* kFarAway = "[Pantrix] Too far away from supply point";

class Loopback : public testing::Test {
  protected:
    void SetUp() override {
        testing_loader::Reset();
        console_fakes::Reset();
    }

    // Connects as the worker does: the link stores the socket, the worker stores the result.
    void ConnectTo(loopback::Server& server) {
        pantrix::g_consoleLink.connected = pantrix::ConnectConsoleTo(server.Port());
        ASSERT_TRUE(pantrix::g_consoleLink.connected);
        ASSERT_TRUE(server.Accept());
        testing_loader::ClearLines();
    }

    // Waits until what the server sent has reached the plug-in's socket.
    static void WaitForCommand() {
        ASSERT_TRUE(loopback::WaitReadable(pantrix::g_consoleLink.socket, 30000));
    }
};

TEST_F(Loopback, NoListenerFailsAndLaterReportsAreOnlyLogged) {
    loopback::Server server(/*listening=*/false);
    pantrix::g_consoleLink.connected = pantrix::ConnectConsoleTo(server.Port());
    EXPECT_FALSE(pantrix::g_consoleLink.connected);

    // A console program that starts later is never contacted.
    server.Listen();
    pantrix::Report(kFarAway);
    pantrix::PollConsoleCommands();

    EXPECT_FALSE(server.ConnectionPending());
    EXPECT_THAT(testing_loader::Texts(), ElementsAre("[Pantrix] [Console] Create the socket",
                                                     "[Pantrix] [Console] Failed", kFarAway));
    EXPECT_THAT(console_fakes::Events(), IsEmpty());
}

TEST_F(Loopback, ConnectsAndAReportArrivesAsItsExactWireBytes) {
    loopback::Server server;
    pantrix::g_consoleLink.connected = pantrix::ConnectConsoleTo(server.Port());
    ASSERT_TRUE(pantrix::g_consoleLink.connected);
    ASSERT_TRUE(server.Accept());
    EXPECT_THAT(testing_loader::Texts(), ElementsAre("[Pantrix] [Console] Create the socket",
                                                     "[Pantrix] [Console] Success"));

    pantrix::Report(kFarAway);

    const std::string wire = server.Read(48);
    EXPECT_EQ(wire, std::string("console ") + kFarAway);
    EXPECT_EQ(wire.size(), 48u);
    EXPECT_FALSE(server.BytesPending());
}

TEST_F(Loopback, TwoQuickReportsArriveJoinedWithNothingBetween) {
    loopback::Server server;
    ConnectTo(server);

    pantrix::Report("[Pantrix] setout is empty");
    pantrix::Report("[Pantrix] Pantrix form Set3 [Hunt]");

    const std::string expected =
        "console [Pantrix] setout is emptyconsole [Pantrix] Pantrix form Set3 [Hunt]";
    EXPECT_EQ(server.Read(expected.size()), expected);
    EXPECT_FALSE(server.BytesPending());
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] setout is empty", "[Pantrix] Pantrix form Set3 [Hunt]"));
}

TEST_F(Loopback, AfterThePeerClosesReportsFailSilentlyAndTheLinkStaysUp) {
    loopback::Server server;
    ConnectTo(server);
    server.CloseClient();
    WaitForCommand();  // the end of the stream has arrived
    pantrix::PollConsoleCommands();

    // The first send after the close draws a reset, later ones meet a broken pipe.
    for (int i = 0; i < 5; ++i) {
        pantrix::Report(kFarAway);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    EXPECT_TRUE(pantrix::g_consoleLink.connected);
    // The closed end reads as ready for ever: the loop must sleep instead of waiting on it.
    EXPECT_TRUE(pantrix::g_consoleLink.broken);
    EXPECT_EQ(pantrix::ChoosePassWait(pantrix::g_consoleLink), pantrix::PassWait::Sleep);
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre(kFarAway, kFarAway, kFarAway, kFarAway, kFarAway));
    EXPECT_THAT(console_fakes::Events(), IsEmpty());
}

TEST_F(Loopback, AWaitEndsWhenACommandArrivesAndRunsItsTimeWithout) {
    using pantrix::net::Readiness;
    loopback::Server server;
    ConnectTo(server);
    const pantrix::net::Socket socket = pantrix::g_consoleLink.socket;
    EXPECT_EQ(pantrix::net::WaitReadable(socket, 20), Readiness::TimedOut);

    auto sender = std::async(std::launch::async, [&server] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server.Send("pantrix set 5");
    });
    EXPECT_EQ(pantrix::net::WaitReadable(socket, 30000), Readiness::Readable);
    sender.wait();
    pantrix::PollConsoleCommands();
    EXPECT_THAT(console_fakes::Events(), ElementsAre("save 5", "refill 5"));
    EXPECT_EQ(pantrix::ChoosePassWait(pantrix::g_consoleLink), pantrix::PassWait::OnSocket);
}

// With ConsoleReconnect: tries are forced by backdating the last one past the longest pause.
void TryAgainNow() {
    pantrix::g_consoleLink.lastTry = pantrix::os::Now() - pantrix::kConsoleRetryLongest;
}

// Keeps the link until it is up or `tries` calls have passed, 1 ms apart; the longest call.
std::chrono::steady_clock::duration KeepTrying(std::uint16_t port, int tries) {
    std::chrono::steady_clock::duration longest{};
    for (int i = 0;
         i < tries && pantrix::ChoosePassWait(pantrix::g_consoleLink) == pantrix::PassWait::Sleep;
         ++i) {
        const auto start = std::chrono::steady_clock::now();
        pantrix::KeepConsoleLinkTo(port);
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return longest;
}

TEST_F(Loopback, ReconnectFindsAConsoleStartedLaterAndLogsOnlyTheSuccess) {
    loopback::Server server(/*listening=*/false);
    pantrix::g_consoleLink.connected = pantrix::ConnectConsoleTo(server.Port());
    ASSERT_FALSE(pantrix::g_consoleLink.connected);
    testing_loader::ClearLines();

    for (int attempt = 0; attempt < 3; ++attempt) {
        TryAgainNow();
        // A refused try never holds the caller: the connect does not wait for its outcome.
        EXPECT_LT(KeepTrying(server.Port(), 50), std::chrono::milliseconds(500));
    }
    EXPECT_FALSE(pantrix::g_consoleLink.connected);
    EXPECT_THAT(testing_loader::Texts(), IsEmpty());

    server.Listen();
    TryAgainNow();
    KeepTrying(server.Port(), 30000);
    ASSERT_TRUE(pantrix::g_consoleLink.connected);
    ASSERT_TRUE(server.Accept());
    EXPECT_THAT(testing_loader::Texts(), ElementsAre("[Pantrix] [Console] Success"));
    pantrix::Report(kFarAway);
    EXPECT_EQ(server.Read(48), std::string("console ") + kFarAway);

    // The console program goes and comes back: the broken link is dropped and found again.
    server.CloseClient();
    WaitForCommand();
    pantrix::PollConsoleCommands();
    ASSERT_TRUE(pantrix::g_consoleLink.broken);
    pantrix::KeepConsoleLinkTo(server.Port());  // dropped; tried again after a pause
    EXPECT_FALSE(pantrix::g_consoleLink.connected);
    TryAgainNow();
    KeepTrying(server.Port(), 30000);
    ASSERT_TRUE(pantrix::g_consoleLink.connected);
    EXPECT_FALSE(pantrix::g_consoleLink.broken);
    ASSERT_TRUE(server.Accept());
    pantrix::Report(kFarAway);
    EXPECT_EQ(server.Read(48), std::string("console ") + kFarAway);
}

// Open sockets are counted: a leak of one per try shows as twenty.
TEST_F(Loopback, FailedConnectsAndReconnectionsLeaveNoSocketOpen) {
    loopback::Server refusing(/*listening=*/false);
    pantrix::ConnectConsoleTo(refusing.Port());  // the socket library's own handles, once
    const std::size_t before = loopback::OpenSockets();
    for (int attempt = 0; attempt < 20; ++attempt) {
        EXPECT_FALSE(pantrix::ConnectConsoleTo(refusing.Port()));
    }
    EXPECT_EQ(pantrix::g_consoleLink.socket, pantrix::net::kInvalidSocket);
    EXPECT_LT(loopback::OpenSockets(), before + 5);

    // A console program that accepts and closes, again and again.
    loopback::Server closing;
    const std::size_t serving = loopback::OpenSockets();
    for (int round = 0; round < 20; ++round) {
        TryAgainNow();
        KeepTrying(closing.Port(), 30000);
        ASSERT_TRUE(pantrix::g_consoleLink.connected);
        ASSERT_TRUE(closing.Accept());
        closing.CloseClient();
        WaitForCommand();
        pantrix::PollConsoleCommands();
        ASSERT_TRUE(pantrix::g_consoleLink.broken);
        pantrix::KeepConsoleLinkTo(closing.Port());
        ASSERT_FALSE(pantrix::g_consoleLink.connected);
    }
    EXPECT_LT(loopback::OpenSockets(), serving + 5);
}

TEST_F(Loopback, CommandsSentBeforeTheFirstPollAreTakenThenAndOnlyTheFirstRuns) {
    loopback::Server server;
    ConnectTo(server);
    server.Send("pantrix set 5\n");
    server.Send("pantrix reload\n");
    WaitForCommand();

    pantrix::PollConsoleCommands();
    pantrix::PollConsoleCommands();

    EXPECT_THAT(testing_loader::Texts(), ElementsAre("[Pantrix] [Console] change setout to 5"));
    EXPECT_THAT(console_fakes::Events(), ElementsAre("save 5", "refill 5"));
    EXPECT_EQ(pantrix::g_currentSetout, 5);
}

TEST_F(Loopback, ReloadIsEchoedAndRunsNoRefill) {
    loopback::Server server;
    ConnectTo(server);
    server.Send("pantrix reload\r\n");
    WaitForCommand();

    pantrix::PollConsoleCommands();

    const std::string echo = "console [Pantrix] [Console] Reoload Plugin";
    EXPECT_EQ(server.Read(echo.size()), echo);
    EXPECT_THAT(console_fakes::Events(), ElementsAre("load configuration"));
}

TEST_F(Loopback, ABurstOf1024BytesIsReadInTwoPassesAndRunsOnce) {
    loopback::Server server;
    ConnectTo(server);
    std::string burst = "pantrix set 7 ";
    burst.resize(1024, 'x');
    server.Send(burst);
    WaitForCommand();

    for (int pass = 0; pass < 3; ++pass) {
        pantrix::PollConsoleCommands();
    }

    EXPECT_THAT(testing_loader::Texts(), ElementsAre("[Pantrix] [Console] change setout to 7"));
    EXPECT_THAT(console_fakes::Events(), ElementsAre("save 7", "refill 7"));
}

TEST_F(Loopback, BinaryGarbageIsIgnoredAndAKeywordWithBinaryWordIsInvalid) {
    loopback::Server server;
    ConnectTo(server);
    std::string garbage(3000, '\0');
    std::uint32_t state = 12345;
    for (char& byte : garbage) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    garbage[0] = '\0';
    server.Send(garbage);
    WaitForCommand();
    while (loopback::WaitReadable(pantrix::g_consoleLink.socket, 0)) {
        pantrix::PollConsoleCommands();
    }
    EXPECT_THAT(testing_loader::Texts(), IsEmpty());

    pantrix::g_currentSetout = 2;
    server.Send(std::string("pantrix \x01\xfe\0set 5", 14));
    WaitForCommand();
    pantrix::PollConsoleCommands();
    EXPECT_THAT(
        testing_loader::Texts(),
        ElementsAre("[Pantrix] [Console] Invalid Command -> change setout to last valid 2"));
    EXPECT_THAT(console_fakes::Events(), ElementsAre("refill 2"));
}

// The poll must return on every socket value a link that is not up may hold. If it waited, the
// watchdog ends the wait by closing the server's end and fails the test.
TEST_F(Loopback, APollNeverWaitsWhileTheLinkIsDown) {
    loopback::Server server;
    const pantrix::net::Socket blocking = pantrix::net::OpenStreamSocket();
    ASSERT_TRUE(pantrix::net::ConnectLoopback(blocking, server.Port()));
    ASSERT_TRUE(server.Accept());
    const pantrix::net::Socket unconnected = pantrix::net::OpenStreamSocket();

    for (const pantrix::net::Socket socket :
         {pantrix::net::Socket{0}, pantrix::net::kInvalidSocket, unconnected, blocking}) {
        pantrix::g_consoleLink = {socket, false};
        auto poll = std::async(std::launch::async, [] { pantrix::PollConsoleCommands(); });
        if (poll.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            server.CloseClient();
            ADD_FAILURE() << "the poll waited on socket " << socket;
        }
        poll.wait();
    }
    pantrix::net::Close(blocking);
    pantrix::net::Close(unconnected);
    EXPECT_THAT(testing_loader::Texts(), IsEmpty());
}

}  // namespace
