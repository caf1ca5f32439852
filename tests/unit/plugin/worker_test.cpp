/*
 * Runs the worker's start-up and its single passes against a virtual clock, virtual keys and fake
 * steps, so that 47 seconds of waiting cost no real time. Steps, key queries and sleeps all land
 * in one event list, and most tests compare that list as a whole, which pins the order as well as
 * the calls. Tests of a pass go through start-up first and then drop its events. The worker, its
 * settings and the fakes share global state, so the fixture resets it before each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/last_setout.h"
#include "config/settings.h"
#include "fake_steps.h"
#include "host/save/host_addresses.h"
#include "link/console_link.h"
#include "plugin/worker.h"
#include "recording_loader.h"
#include "virtual_os.h"

namespace {

using pantrix::g_currentSetout;
using pantrix::g_settings;
using testing::ElementsAre;
using testing::ElementsAreArray;

class Worker : public testing::Test {
  protected:
    void SetUp() override {
        testing_loader::Reset();
        virtual_os::Reset();
        fake_steps::Reset();
        // The expected "key 36" and "key 35" events rest on these default settings, as does the
        // absence of an undo query.
        g_settings = pantrix::Settings();
        // 7 differs from the default setout 3 used below, so "refill 7" and "refill 3" tell
        // whether a switch took place.
        g_currentSetout = 7;
        pantrix::g_consoleLink = pantrix::ConsoleLink();
    }

    // Runs start-up, then clears the events so a test sees only its passes.
    void StartUp() {
        // A failed ASSERT leaves only this helper: the calling test would run on with the start-up
        // events still in the list.
        ASSERT_TRUE(pantrix::WorkerStartUp());
        virtual_os::ClearEvents();
    }
};

TEST_F(Worker, StartUpRunsItsStepsAndWaitsInOrder) {
    fake_steps::Current().connectResult = true;
    // Two failed detections make three rounds: each is followed by 2000 ms, and each failure adds
    // another 1000 ms before the next try.
    fake_steps::Current().detectResults = {false, false, true};
    ASSERT_TRUE(pantrix::WorkerStartUp());

    EXPECT_THAT(virtual_os::Events(), ElementsAre("sleep 5000", "connect", "sleep 40000",  //
                                                  "detect", "sleep 2000", "sleep 1000",    //
                                                  "detect", "sleep 2000", "sleep 1000",    //
                                                  "detect", "sleep 2000", "load configuration"));
    EXPECT_EQ(pantrix::g_hostAddresses.ModuleBase, 0x140000000u);
    EXPECT_TRUE(pantrix::g_consoleLink.connected);
    EXPECT_THAT(testing_loader::Texts(), ElementsAre("[Pantrix] Ready..."));
    EXPECT_EQ(virtual_os::Elapsed().count(), 5000 + 40000 + 3 * 2000 + 2 * 1000);
}

TEST_F(Worker, WaitsThatWakeEarlySleepOnToTheFullDuration) {
    virtual_os::SetEarlyWake(true);
    ASSERT_TRUE(pantrix::WorkerStartUp());
    EXPECT_GE(virtual_os::Elapsed().count(), 5000 + 40000 + 2000);
    // The upper bound leaves 3 ms over the three waits, so an early wake may be topped up but must
    // not restart a wait.
    EXPECT_LE(virtual_os::Elapsed().count(), 5000 + 40000 + 2000 + 3);
}

TEST_F(Worker, ConsoleDownIsStoredAndStartUpGoesOn) {
    fake_steps::Current().connectResult = false;
    ASSERT_TRUE(pantrix::WorkerStartUp());
    EXPECT_FALSE(pantrix::g_consoleLink.connected);
}

TEST_F(Worker, MissingHostModuleLeavesTheWorkerIdle) {
    // With no module base, start-up must return before its first sleep, hence the empty event
    // list.
    virtual_os::SetModuleBase(0);
    EXPECT_FALSE(pantrix::WorkerStartUp());
    EXPECT_TRUE(virtual_os::Events().empty());
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] Tharnhold.exe not found, Pantrix stays idle"));
}

TEST_F(Worker, AThrowingStepIsLoggedOnceAndTheWorkerGoesOn) {
    // The expected texts also fix the order: "Ready" is logged before the configuration is loaded,
    // so a bad file does not hold it back.
    fake_steps::Current().detectThrows = true;
    fake_steps::Current().onLoadConfiguration = [] { throw std::runtime_error("bad file"); };
    ASSERT_TRUE(pantrix::WorkerStartUp());
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre("[Pantrix] Save slot detection failed: bad link", "[Pantrix] Ready...",
                            "[Pantrix] Loading the configuration failed: bad file"));

    // An int is not a std::exception and has no message to log, so the fixed text is expected
    // instead.
    fake_steps::Current().onPoll = [] { throw 42; };
    pantrix::WorkerPass();
    EXPECT_EQ(testing_loader::Texts().back(),
              "[Pantrix] Console command failed with an unknown error");
}

TEST_F(Worker, WithReconnectTheStartUpWaitsAndEveryPassLookAfterTheLink) {
    fake_steps::Current().consoleReconnect = true;
    // Called directly because the StartUp helper would clear the events that are counted below.
    ASSERT_TRUE(pantrix::WorkerStartUp());
    int looks = 0;
    for (const auto& event : virtual_os::Events()) {
        looks += event == "keep link";
    }
    // An exact 400 also shows that the 5000 ms and 2000 ms waits add no looks.
    EXPECT_EQ(looks, 40000 / 100);  // every 100 ms of the long wait
    EXPECT_EQ(virtual_os::Elapsed().count(), 5000 + 40000 + 2000);

    virtual_os::ClearEvents();
    pantrix::WorkerPass();
    EXPECT_THAT(virtual_os::Events(),
                ElementsAre("keep link", "poll", "key 36", "key 35", "sleep 100"));
}

TEST_F(Worker, ACommandThatThrowsDuringTheWaitIsLoggedAndThePassEndsOnTime) {
    StartUp();
    fake_steps::Current().commandInWait = true;
    fake_steps::Current().onPoll = [] {
        // "poll" is recorded before this hook runs: the pass's own poll sees a list of 1, the one
        // in the wait sees 5.
        if (virtual_os::Events().size() > 1) {  // the wait's command, not the pass's own
            throw std::runtime_error("bad command");
        }
    };
    pantrix::WorkerPass();
    EXPECT_THAT(virtual_os::Events(),
                ElementsAre("poll", "key 36", "key 35", "wait serves", "poll", "sleep 100"));
    EXPECT_EQ(testing_loader::Texts().back(), "[Pantrix] Console command failed: bad command");
}

TEST_F(Worker, PassWithNoKeyPollsOnceQueriesBothKeysAndWaits) {
    StartUp();
    pantrix::WorkerPass();
    EXPECT_THAT(virtual_os::Events(), ElementsAre("poll", "key 36", "key 35", "sleep 100"));
}

TEST_F(Worker, BothKeysInOnePassSwitchToDefaultThenRefillTwice) {
    g_settings.DefaultSetout = 3;
    StartUp();
    virtual_os::QueueKeyStates(36, {0x8000});
    virtual_os::QueueKeyStates(35, {0x0001});  // only "pressed since the last query"
    pantrix::WorkerPass();
    // The default key is handled first and changes the current setout from 7 to 3, so the refill
    // key in the same pass already refills 3.
    EXPECT_THAT(virtual_os::Events(), ElementsAre("poll", "key 36", "save 3", "refill 3", "key 35",
                                                  "refill 3", "sleep 100"));
    EXPECT_EQ(g_currentSetout, 3);
}

TEST_F(Worker, RefillKeyKeepsTheSetoutAndWritesNoFile) {
    StartUp();
    // Both bits are set, down now and pressed since the last query, yet this is one refill and not
    // two.
    virtual_os::QueueKeyStates(35, {0x8001});
    pantrix::WorkerPass();
    EXPECT_THAT(virtual_os::Events(),
                ElementsAre("poll", "key 36", "key 35", "refill 7", "sleep 100"));
}

TEST_F(Worker, HeldKeyFiresInEveryPass) {
    StartUp();
    // Unlike a queued state, which one query uses up, this one stays down for all three passes.
    virtual_os::SetKeyState(35, 0x8000);
    for (int pass = 0; pass < 3; ++pass) {
        pantrix::WorkerPass();
    }
    int refills = 0;
    for (const auto& event : virtual_os::Events()) {
        refills += event == "refill 7";
    }
    EXPECT_EQ(refills, 3);
}

TEST_F(Worker, NewKeyCodesTakeEffectAtTheNextCheck) {
    StartUp();
    // A reload inside the console step changes both keys; the same pass already checks the new
    // ones.
    fake_steps::Current().onPoll = [] {
        g_settings.KeyPantrix = 0x70;
        g_settings.KeyPantrixDefault = 0x71;
    };
    // The old key is held as well, so a pass that still used the old codes would show up as "key
    // 35". The new codes appear in decimal: 0x70 is 112 and 0x71 is 113.
    virtual_os::SetKeyState(35, 0x8000);
    virtual_os::SetKeyState(0x70, 0x8000);
    pantrix::WorkerPass();
    EXPECT_THAT(virtual_os::Events(),
                ElementsAre("poll", "key 113", "key 112", "refill 7", "sleep 100"));
}

TEST_F(Worker, ConsoleCommandRunsBeforeTheKeysOfItsPass) {
    StartUp();
    fake_steps::Current().onPoll = [] { virtual_os::Record("command"); };
    virtual_os::QueueKeyStates(35, {0x8000});
    pantrix::WorkerPass();
    EXPECT_THAT(virtual_os::Events(),
                ElementsAre("poll", "command", "key 36", "key 35", "refill 7", "sleep 100"));
}

// The undo key is queried only when one is set, after the other two; a pending take-back is tried
// first in every pass.
TEST_F(Worker, UndoKeyWhenSetAndThePendingTakeBackFirst) {
    g_settings.KeyPantrixUndo = 8;
    fake_steps::Current().takeBackPending = true;
    StartUp();
    // One queued state serves the first pass only: the second pass queries key 8 again, finds it
    // up and records no "undo".
    virtual_os::QueueKeyStates(8, {0x8000});
    pantrix::WorkerPass();
    pantrix::WorkerPass();
    EXPECT_THAT(
        virtual_os::Events(),
        ElementsAre("continue take-back", "poll", "key 36", "key 35", "key 8", "undo", "sleep 100",
                    "continue take-back", "poll", "key 36", "key 35", "key 8", "sleep 100"));
}

}  // namespace
