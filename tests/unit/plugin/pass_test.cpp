// The main loop's pass with the real console link over virtual sockets on the virtual clock: which
// wait a pass makes, when a command is carried out, what an idle pass costs, and how a link that
// is down comes back with ConsoleReconnect.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "config/last_setout.h"
#include "config/settings.h"
#include "counted_allocations.h"
#include "game/memory_map.h"
#include "host/save/host_addresses.h"
#include "link/console_link.h"
#include "link/link_wait.h"
#include "pass_fakes.h"
#include "platform/memory_image.h"
#include "plugin/pad_chords.h"
#include "plugin/worker.h"
#include "recording_loader.h"
#include "virtual_os.h"
#include "virtual_socket.h"

namespace {

using namespace std::chrono_literals;
using counted_allocations::g_allocations;
using counted_allocations::g_countAllocations;
using pantrix::g_consoleLink;
using pantrix::g_settings;
using pantrix::PassWait;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* kCreate = "[Pantrix] [Console] Create the socket";
constexpr const char* kFailed = "[Pantrix] [Console] Failed";
constexpr const char* kSuccess = "[Pantrix] [Console] Success";

template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& test) {
    return test.param.name;
}

class PassFixture : public testing::Test {
  protected:
    void SetUp() override { pass_fakes::ResetPass(); }

    // The start-up's one connect as the worker makes it; the events start empty afterwards.
    static void Connect() {
        g_consoleLink.connected = pantrix::ConnectConsole();
        g_consoleLink.lastTry = pantrix::os::Now();
        virtual_os::ClearEvents();
        testing_loader::ClearLines();
    }

    // The events of one pass, which starts with an empty list.
    static std::vector<std::string> OnePass() {
        virtual_os::ClearEvents();
        pantrix::WorkerPass();
        return virtual_os::Events();
    }

    static int Count(const std::string& event) {
        int count = 0;
        for (const auto& each : virtual_os::Events()) {
            count += each == event;
        }
        return count;
    }
};

// --- The wait's choice --------------------------------------------------------------------------

struct WaitCase {
    const char* name;
    std::function<void()> arrange;  // before the connect
    PassWait wait;                  // chosen after one pass
    std::vector<std::string> nextPass;
};

void PrintTo(const WaitCase& c, std::ostream* out) {
    *out << c.name;
}

class WaitChoice : public PassFixture, public testing::WithParamInterface<WaitCase> {};

TEST_P(WaitChoice, WaitsOnlyOnALiveLinkAndNeverSpins) {
    const WaitCase& c = GetParam();
    c.arrange();
    Connect();
    pantrix::WorkerPass();

    EXPECT_EQ(pantrix::ChoosePassWait(g_consoleLink), c.wait);
    EXPECT_EQ(OnePass(), c.nextPass);

    // Fifty more passes take five seconds, each with at most one receive and one wait.
    virtual_os::Reset();
    for (int pass = 0; pass < 50; ++pass) {
        pantrix::WorkerPass();
    }
    EXPECT_EQ(virtual_os::Elapsed(), 5000ms);
    EXPECT_LE(virtual_os::Calls().net, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Pass, WaitChoice,
    testing::Values(WaitCase{"live_link",
                             [] {},
                             PassWait::OnSocket,
                             {"receive", "key 36", "key 35", "wait 100"}},
                    WaitCase{"no_link",
                             [] { virtual_socket::Current().blockingConnectSucceeds = false; },
                             PassWait::Sleep,
                             {"key 36", "key 35", "sleep 100"}},
                    WaitCase{"closed_peer",
                             [] { virtual_socket::CloseAt(0ms); },
                             PassWait::Sleep,
                             {"receive", "key 36", "key 35", "sleep 100"}},
                    WaitCase{"blocking_socket",
                             [] { virtual_socket::Current().nonBlockingSucceeds = false; },
                             PassWait::Sleep,
                             {"key 36", "key 35", "sleep 100"}},
                    WaitCase{"failing_wait",
                             [] { virtual_socket::Current().waitFails = true; },
                             PassWait::Sleep,
                             {"receive", "key 36", "key 35", "sleep 100"}}),
    CaseName<WaitCase>);

// --- A command during the wait ------------------------------------------------------------------

struct PhaseCase {
    const char* name;
    int arrivesAtMs;
    std::vector<std::string> pass;
    int passMs;
};

void PrintTo(const PhaseCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandPhase : public PassFixture, public testing::WithParamInterface<PhaseCase> {};

TEST_P(CommandPhase, IsCarriedOutWhenItArrivesAndTheKeysKeepTheirPace) {
    const PhaseCase& c = GetParam();
    Connect();
    virtual_socket::Arrive(std::chrono::milliseconds(c.arrivesAtMs), "pantrix set 5");

    EXPECT_EQ(OnePass(), c.pass);
    EXPECT_EQ(virtual_os::Elapsed().count(), c.passMs);
    EXPECT_THAT(testing_loader::Texts(), ElementsAre("[Pantrix] [Console] change setout to 5"));
}

INSTANTIATE_TEST_SUITE_P(
    Pass, CommandPhase,
    testing::Values(PhaseCase{"before_the_pass",
                              0,
                              {"receive", "save 5", "refill 5 at 0", "pause 100", "key 36",
                               "key 35", "wait 100"},
                              200},
                    PhaseCase{"early_in_the_wait",
                              1,
                              {"receive", "key 36", "key 35", "wait 100", "receive", "save 5",
                               "refill 5 at 1", "pause 100"},
                              101},
                    PhaseCase{"mid_wait",
                              37,
                              {"receive", "key 36", "key 35", "wait 100", "receive", "save 5",
                               "refill 5 at 37", "pause 100"},
                              137},
                    PhaseCase{"at_the_end_of_the_wait",
                              100,
                              {"receive", "key 36", "key 35", "wait 100", "receive", "save 5",
                               "refill 5 at 100", "pause 100"},
                              200}),
    CaseName<PhaseCase>);

using Pass = PassFixture;

TEST_F(Pass, ASecondCommandInTheSameWaitWaitsForTheNextPass) {
    Connect();
    virtual_socket::Arrive(10ms, "pantrix set 80");
    virtual_socket::Arrive(20ms, "pantrix set 81");

    EXPECT_THAT(OnePass(),
                ElementsAre("receive", "key 36", "key 35", "wait 100", "receive", "sleep 90"));
    EXPECT_THAT(OnePass(), ElementsAre("receive", "key 36", "key 35", "wait 100"));
    EXPECT_EQ(virtual_os::Elapsed(), 200ms);
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] [Console] invalid setout number 80",
                            "[Pantrix] [Console] invalid setout number 81"));
}

TEST_F(Pass, AHeldKeyStillFiresOncePerPassOnALiveLink) {
    Connect();
    virtual_os::SetKeyState(35, 0x8000);
    for (int pass = 0; pass < 10; ++pass) {
        pantrix::WorkerPass();
    }
    // The refill's own pause and the pass's wait: five refills a second.
    EXPECT_EQ(Count("wait 100"), 10);
    EXPECT_EQ(virtual_os::Elapsed(), 2000ms);
}

TEST_F(Pass, AWaitThatWakesEarlyWaitsOnForTheRest) {
    Connect();
    virtual_os::SetEarlyWake(true);
    virtual_socket::Current().waitFails = true;  // from the first wait on, plain sleeps
    pantrix::WorkerPass();
    EXPECT_GE(virtual_os::Elapsed(), 100ms);
    EXPECT_LE(virtual_os::Elapsed(), 101ms);
}

// --- What a pass costs --------------------------------------------------------------------------

struct Cost {
    virtual_os::CallCounts calls;
    int allocations;
};

// One pass with events off, counted.
Cost CountedPass() {
    virtual_os::KeepEvents(false);
    virtual_os::Calls() = {};
    g_allocations = 0;
    g_countAllocations = true;
    pantrix::WorkerPass();
    g_countAllocations = false;
    virtual_os::KeepEvents(true);
    return {virtual_os::Calls(), g_allocations};
}

void Print(const char* what, const Cost& cost) {
    std::printf(
        "%s: %d receive/wait calls, %d key queries, %d pad reads, %d looks at the window in "
        "front, %d sleeps, %d clock reads, %d allocations\n",
        what, cost.calls.net, cost.calls.key, cost.calls.pad, cost.calls.foreground,
        cost.calls.sleep, cost.calls.clock, cost.allocations);
}

TEST_F(Pass, AnIdlePassMakesFourOsCallsAndNoAllocation) {
    Connect();
    pantrix::WorkerPass();  // the virtual OS's own first-use allocations

    const Cost cost = CountedPass();
    Print("Idle pass", cost);
    EXPECT_EQ(cost.calls.net, 2);  // one receive, one wait on the socket
    EXPECT_EQ(cost.calls.key, 2);
    EXPECT_EQ(cost.calls.foreground, 0);
    EXPECT_EQ(cost.calls.sleep, 0);
    EXPECT_LE(cost.calls.clock, 2);  // reads of the steady clock, no kernel call
    EXPECT_EQ(cost.allocations, 0);
}

// A game's memory whose range checks (a system call each in the plug-in) are counted.
class CheckCountingImage : public pantrix::MemoryImage {
  public:
    bool Readable(pantrix::Address address, std::size_t size) override {
        ++checks;
        return MemoryImage::Readable(address, size);
    }
    int checks = 0;
};

TEST_F(Pass, WatchingTheSaveSlotsOfAGameInPlayAddsNoSystemCallAndNoAllocation) {
    namespace map = pantrix::host_map;
    constexpr pantrix::Address kBase = 0x140000000;
    constexpr pantrix::Address kHolder = 0x1D200001000;
    constexpr pantrix::Address kSaveData = 0x1D210000000;
    CheckCountingImage game;
    game.Map(kBase + map::kSaveDataAnchor, 8);
    game.PokePointer(kBase + map::kSaveDataAnchor, kHolder);
    game.Map(kHolder + map::kSaveDataPointer, 8);
    game.PokePointer(kHolder + map::kSaveDataPointer, kSaveData);
    const pantrix::Address counter = kSaveData + map::SlotCounterChain(1)[1];
    for (std::uint32_t slot = 0; slot < map::kSlotCount; ++slot) {
        game.Map(kSaveData + map::SlotCounterChain(slot)[1], 4);
    }
    constexpr pantrix::Address kPlayerHolder = 0x1D208000000;
    game.Map(kBase + map::kPlayerAnchor, 8);
    game.PokePointer(kBase + map::kPlayerAnchor, kPlayerHolder);
    game.Map(kPlayerHolder + map::kPlayerObjectPointer, 8);
    game.PokePointer(kPlayerHolder + map::kPlayerObjectPointer, 0x1D209000040);
    pantrix::UseMemory(game);
    pantrix::g_hostAddresses.ModuleBase = kBase;
    virtual_os::OnSleep(
        [&](std::chrono::milliseconds) { game.PokeU32(counter, game.PeekU32(counter) + 1); });
    Connect();
    // The first look checks the anchor, the link, the three counters, the player anchor and the
    // player object's link.
    pantrix::WorkerPass();
    EXPECT_EQ(game.checks, 7);

    const Cost cost = CountedPass();
    Print("Idle pass, a save in play", cost);
    EXPECT_EQ(game.checks, 7);
    EXPECT_EQ(cost.calls.net, 2);
    EXPECT_EQ(cost.calls.key, 2);
    EXPECT_EQ(cost.calls.sleep, 0);
    EXPECT_LE(cost.calls.clock, 3);  // one more: when the counter advanced
    EXPECT_EQ(cost.allocations, 0);

    // The save data moved: the new place is checked once.
    game.Map(kSaveData + 0x10000000 + map::SlotCounterChain(0)[1], 4);
    game.Map(kSaveData + 0x10000000 + map::SlotCounterChain(1)[1], 4);
    game.Map(kSaveData + 0x10000000 + map::SlotCounterChain(2)[1], 4);
    game.PokePointer(kHolder + map::kSaveDataPointer, kSaveData + 0x10000000);
    pantrix::WorkerPass();
    pantrix::WorkerPass();
    EXPECT_EQ(game.checks, 10);
    pantrix::UseMemory(pantrix::DefaultMemory());
    virtual_os::OnSleep(nullptr);
}

TEST_F(Pass, AnIdlePassWithSetoutKeysAsksOnlyForTheirKeysAndAllocatesNothing) {
    using pantrix::KeyChord;
    // Two chords of F1 and one of F2: both keys of Ctrl, Shift and Alt asked, and F1 and F2 once
    // each, so that a press of either is spent by its own pass.
    g_settings.SetoutKeys = {
        {KeyChord{pantrix::kCtrl | pantrix::kShift, 0x70, "Ctrl+Shift+F1"}, 1, "Ctrl+Shift+F1"},
        {KeyChord{pantrix::kCtrl, 0x70, "Ctrl+F1"}, 0, "Ctrl+F1"},
        {KeyChord{pantrix::kAlt, 0x71, "Alt+F2"}, 2, "Alt+F2"}};
    Connect();
    pantrix::WorkerPass();

    const Cost cost = CountedPass();
    Print("Idle pass with chords of two keys", cost);
    EXPECT_EQ(cost.calls.net, 2);
    EXPECT_EQ(cost.calls.key, 10);
    EXPECT_EQ(cost.calls.sleep, 0);
    EXPECT_EQ(cost.allocations, 0);
}

TEST_F(Pass, AnIdlePassWithAPadChordReadsOnePadAndAllocatesNothing) {
    g_settings.PadPantrix = pantrix::PadChord{pantrix::pad_button::kBack, "Back"};
    virtual_os::SetPad(0, pantrix::os::PadReading{});
    Connect();
    pantrix::WorkerPass();  // loads the library and finds the pad

    const Cost connected = CountedPass();
    Print("Idle pass with a pad chord, pad connected", connected);
    // One read of the pad's state, and nothing taken from the library's queue of presses.
    EXPECT_EQ(connected.calls.net + connected.calls.key + connected.calls.pad, 5);
    EXPECT_EQ(connected.calls.pad, 1);
    EXPECT_EQ(connected.calls.padLibrary, 0);
    EXPECT_EQ(connected.allocations, 0);

    virtual_os::SetPad(0, std::nullopt);
    pantrix::WorkerPass();  // the pad is gone; the next search is 2 s away
    testing_loader::ClearLines();
    const Cost absent = CountedPass();
    Print("Idle pass with a pad chord, no pad", absent);
    EXPECT_EQ(absent.calls.net + absent.calls.key + absent.calls.pad, 4);
    EXPECT_EQ(absent.allocations, 0);
}

TEST_F(Pass, ACommandWithoutARefillCostsOneMoreReceiveAndNoAllocationOfThePlugIn) {
    Connect();
    pantrix::WorkerPass();
    // Above the line's level the loader keeps nothing, so every allocation left is the plug-in's.
    testing_loader::SetMinLogLevel(loader::Error);
    virtual_socket::Arrive(virtual_os::Elapsed() + 40ms, "pantrix set 80");

    const Cost cost = CountedPass();
    Print("Pass with a command, no refill", cost);
    EXPECT_EQ(cost.calls.net, 3);  // receive, wait, the command's receive
    EXPECT_EQ(cost.calls.key, 2);
    EXPECT_EQ(cost.calls.sleep, 1);  // the rest of the pass
    EXPECT_EQ(cost.allocations, 0);
}

// --- ConsoleReconnect ---------------------------------------------------------------------------

TEST_F(Pass, WithoutReconnectALinkThatIsDownIsNeverTriedAgain) {
    virtual_socket::Current().blockingConnectSucceeds = false;
    Connect();
    for (int pass = 0; pass < 200; ++pass) {
        pantrix::WorkerPass();
    }
    EXPECT_EQ(Count("socket"), 0);
    EXPECT_THAT(testing_loader::Texts(), IsEmpty());
}

TEST_F(Pass, WithReconnectAConsoleStartedDuringStartUpIsConnectedWithinFiveSeconds) {
    g_settings.ConsoleReconnect = true;
    virtual_socket::Current().blockingConnectSucceeds = false;
    virtual_socket::Current().connectStarts = pantrix::net::ConnectProgress::Failed;
    std::chrono::milliseconds connectedAt{-1};
    virtual_os::OnSleep([&](std::chrono::milliseconds) {
        if (virtual_os::Elapsed() >= 20000ms) {  // the console program starts
            virtual_socket::Current().connectStarts = pantrix::net::ConnectProgress::Connected;
        }
        if (connectedAt < 0ms && g_consoleLink.connected) {
            connectedAt = virtual_os::Elapsed();
        }
    });

    ASSERT_TRUE(pantrix::WorkerStartUp());

    EXPECT_GE(connectedAt, 20000ms);
    EXPECT_LE(connectedAt, 25100ms);
    // Tries at 10, 15 and 20 s after the start-up's own at 5 s; none of them logged.
    EXPECT_EQ(Count("start connect"), 3);
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre(kCreate, kFailed, kSuccess, "[Pantrix] Ready..."));
}

struct LostCase {
    const char* name;
    std::function<void()> lose;  // with the link live, at 0 ms into the main loop
};

void PrintTo(const LostCase& c, std::ostream* out) {
    *out << c.name;
}

class LostLink : public PassFixture, public testing::WithParamInterface<LostCase> {};

TEST_P(LostLink, IsDroppedAndFoundAgainWithReconnect) {
    g_settings.ConsoleReconnect = true;
    Connect();
    GetParam().lose();
    // Tried again after the pause; the new connection completes in a later pass.
    virtual_socket::Current().connectStarts = pantrix::net::ConnectProgress::Pending;
    for (int pass = 0; pass < 49; ++pass) {
        pantrix::WorkerPass();
    }
    EXPECT_EQ(Count("start connect"), 0);
    for (int pass = 0; pass < 20; ++pass) {
        pantrix::WorkerPass();
    }
    EXPECT_TRUE(g_consoleLink.connected);
    EXPECT_FALSE(g_consoleLink.broken);
    EXPECT_EQ(Count("close 7"), 1);
    EXPECT_EQ(Count("start connect"), 1);
    EXPECT_THAT(testing_loader::Texts(), testing::Contains(kSuccess));

    // Reports flow again.
    pantrix::Report("[Pantrix] setout is empty");
    EXPECT_EQ(virtual_socket::Sent().back(), "console [Pantrix] setout is empty");
}

INSTANTIATE_TEST_SUITE_P(Pass, LostLink,
                         testing::Values(LostCase{"peer_closed",
                                                  [] { virtual_socket::CloseAt(0ms); }},
                                         LostCase{"send_reset",
                                                  [] {
                                                      virtual_socket::Current().sendFails = true;
                                                      pantrix::Report("[Pantrix] setout is empty");
                                                      virtual_socket::Current().sendFails = false;
                                                  }},
                                         LostCase{"wait_failed",
                                                  [] {
                                                      virtual_socket::Current().waitFails = true;
                                                      pantrix::WorkerPass();
                                                      virtual_socket::Current().waitFails = false;
                                                  }}),
                         CaseName<LostCase>);

// A program on the port that accepts and closes at once: each link is tried again after a pause
// that doubles up to a minute, and after a link that lasted the pause is short again.
TEST_F(Pass, AConsoleThatClosesAtOnceIsTriedAgainAfterGrowingPauses) {
    g_settings.ConsoleReconnect = true;
    virtual_socket::Current().connectStarts = pantrix::net::ConnectProgress::Connected;
    std::vector<std::chrono::milliseconds> linkedAt;
    std::chrono::milliseconds closedAt{-1};
    virtual_os::OnSleep([&](std::chrono::milliseconds) {
        if (!g_consoleLink.connected || g_consoleLink.broken) {
            return;
        }
        const auto up = std::chrono::duration_cast<std::chrono::milliseconds>(
            g_consoleLink.upSince - pantrix::os::Clock::time_point{});
        if (linkedAt.empty() || linkedAt.back() != up) {
            linkedAt.push_back(up);
        }
        // The seventh link lasts a minute and a half, the others end at once.
        const bool lasting = linkedAt.size() == 7;
        if (closedAt < up && (!lasting || virtual_os::Elapsed() - up >= 90000ms)) {
            closedAt = virtual_os::Elapsed();
            virtual_socket::CloseAt(closedAt);
        }
    });
    Connect();
    for (int pass = 0; pass < 4000 && linkedAt.size() < 9; ++pass) {
        pantrix::WorkerPass();
    }
    ASSERT_EQ(linkedAt.size(), 9U);
    // Pauses after each link's end: 5, 10, 20, 40, 60, 60 s; 5 s after the one that lasted.
    const std::chrono::milliseconds pauses[] = {5000ms,  10000ms, 20000ms, 40000ms,
                                                60000ms, 60000ms, 5000ms,  5000ms};
    for (std::size_t i = 0; i < std::size(pauses); ++i) {
        const auto gap = linkedAt[i + 1] - linkedAt[i];
        const auto lasted = i == 6 ? 90000ms : 0ms;
        EXPECT_GE(gap, pauses[i] + lasted) << i;
        EXPECT_LE(gap, pauses[i] + lasted + 500ms) << i;
    }
    int successes = 0;
    for (const std::string& line : testing_loader::Texts()) {
        successes += line == kSuccess;
    }
    EXPECT_EQ(successes, 8);
}

TEST_F(Pass, WithoutReconnectALostLinkStaysUpForReportsButIsNoLongerWaitedOn) {
    Connect();
    virtual_socket::CloseAt(0ms);
    pantrix::WorkerPass();
    EXPECT_THAT(OnePass(), ElementsAre("receive", "key 36", "key 35", "sleep 100"));
    EXPECT_TRUE(g_consoleLink.connected);
    pantrix::Report("[Pantrix] setout is empty");
    EXPECT_EQ(virtual_socket::Sent().size(), 1u);
    EXPECT_EQ(Count("start connect"), 0);
}

TEST_F(Pass, AConnectThatNeverCompletesIsGivenUpAndTriedAgainEveryFiveSeconds) {
    g_settings.ConsoleReconnect = true;
    virtual_socket::Current().blockingConnectSucceeds = false;
    virtual_socket::Current().connectChecks = pantrix::net::ConnectProgress::Pending;
    Connect();
    for (int pass = 0; pass < 160; ++pass) {  // 16 s
        pantrix::WorkerPass();
    }
    EXPECT_EQ(Count("start connect"), 3);  // at 5, 10 and 15 s
    EXPECT_EQ(Count("close 7"), 2);        // the first two, given up
    EXPECT_EQ(virtual_os::Elapsed(), 16000ms);
    EXPECT_FALSE(g_consoleLink.connected);
    EXPECT_THAT(testing_loader::Texts(), IsEmpty());
}

}  // namespace
