// Keys, chords and pad buttons in the main loop's pass while the game or another program is in
// front: a press meant for another program does nothing, unless KeysAnyWindow says otherwise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "config/settings.h"
#include "link/console_link.h"
#include "pass_fakes.h"
#include "platform/os.h"
#include "plugin/pad_chords.h"
#include "plugin/worker.h"
#include "recording_loader.h"
#include "virtual_os.h"
#include "virtual_socket.h"

namespace {

namespace button = pantrix::pad_button;
using pass_fakes::Actions;
using pass_fakes::kBackspace;
using pass_fakes::kEnd;
using pass_fakes::kF1;
using pass_fakes::kHome;
using pass_fakes::kLeftCtrl;
using pass_fakes::ResetPass;
using testing::ElementsAre;
using testing::IsEmpty;

class FocusFixture : public testing::Test {
  protected:
    void SetUp() override {
        ResetPass();
        pantrix::g_settings.DefaultSetout = 3;
        pantrix::g_settings.KeyPantrixUndo = kBackspace;
        pantrix::g_settings.SetoutKeys = {
            {pantrix::KeyChord{pantrix::kCtrl, kF1, "Ctrl+F1"}, 12, "Ctrl+F1"}};
        pantrix::g_settings.PadPantrix = pantrix::PadChord{button::kBack, "Back"};
        pantrix::g_settings.PadSetouts = {{pantrix::PadChord{button::kA, "A"}, 5, "A"}};
        virtual_os::SetPad(0, pantrix::os::PadReading{});
        pantrix::WorkerPass();  // loads the pad library and finds the pad
        virtual_os::ClearEvents();
        testing_loader::ClearLines();
    }
};

struct FocusCase {
    const char* name;
    std::function<void()> press;  // for the next pass
    std::vector<std::string> actions;
};

void PrintTo(const FocusCase& c, std::ostream* out) {
    *out << c.name;
}

const FocusCase kPresses[] = {
    {"refill_key", [] { virtual_os::QueueKeyStates(kEnd, {0x8000}); }, {"refill 7"}},
    {"default_key", [] { virtual_os::QueueKeyStates(kHome, {0x8001}); }, {"save 3", "refill 3"}},
    {"undo_key", [] { virtual_os::QueueKeyStates(kBackspace, {0x8000}); }, {"undo"}},
    {"key_chord",
     [] {
         virtual_os::QueueKeyStates(kLeftCtrl, {0x8000});
         virtual_os::QueueKeyStates(kF1, {0x8000});
     },
     {"save 12", "refill 12"}},
    {"pad_refill",
     [] {
         virtual_os::SetPad(0, pantrix::os::PadReading{button::kBack, 0, 0});
     },
     {"refill 7"}},
    {"pad_setout",
     [] {
         virtual_os::SetPad(0, pantrix::os::PadReading{button::kA, 0, 0});
     },
     {"save 5", "refill 5"}},
};

// Where the press goes: with the game in front (or no window, the desktop's or the shell's, which
// the platform reports as no other program), another program in front, and KeysAnyWindow.
struct Front {
    const char* name;
    bool anotherProgram;
    bool keysAnyWindow;
    bool acts;
};
const Front kFronts[] = {
    {"game_in_front", false, false, true},
    {"another_program_in_front", true, false, false},
    {"another_program_in_front_with_KeysAnyWindow", true, true, true},
    {"game_in_front_with_KeysAnyWindow", false, true, true},
};

class Focus : public FocusFixture,
              public testing::WithParamInterface<std::tuple<FocusCase, Front>> {};

TEST_P(Focus, APressActsOnlyWhileNoOtherProgramIsInFront) {
    const auto& [press, front] = GetParam();
    virtual_os::SetAnotherProgramInFront(front.anotherProgram);
    pantrix::g_settings.KeysAnyWindow = front.keysAnyWindow;
    press.press();
    virtual_os::Calls() = {};
    pantrix::WorkerPass();
    if (front.acts) {
        EXPECT_EQ(Actions(), press.actions);
    } else {
        EXPECT_THAT(Actions(), IsEmpty());
        EXPECT_THAT(testing_loader::Texts(), IsEmpty());  // and no line: it was not for us
    }
    // Asked once, for the press, and never with KeysAnyWindow.
    EXPECT_EQ(virtual_os::Calls().foreground, front.keysAnyWindow ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Pass, Focus,
                         testing::Combine(testing::ValuesIn(kPresses), testing::ValuesIn(kFronts)),
                         [](const testing::TestParamInfo<std::tuple<FocusCase, Front>>& test) {
                             return std::string(std::get<0>(test.param).name) + "_" +
                                    std::get<1>(test.param).name;
                         });

TEST_F(FocusFixture, NothingPressedAsksNothingAboutTheWindowInFront) {
    virtual_os::SetAnotherProgramInFront(true);
    virtual_os::Calls() = {};
    for (int pass = 0; pass < 20; ++pass) {
        pantrix::WorkerPass();
    }
    EXPECT_EQ(virtual_os::Calls().foreground, 0);
}

// Each press that acts asks for itself: the window in front may change during the refill of the
// one before.
TEST_F(FocusFixture, EachPressAsksForTheWindowInFront) {
    virtual_os::QueueKeyStates(kEnd, {0x8000});
    virtual_os::QueueKeyStates(kHome, {0x8000});
    virtual_os::SetPad(0, pantrix::os::PadReading{button::kBack, 0, 0});
    virtual_os::Calls() = {};
    pantrix::WorkerPass();
    EXPECT_EQ(virtual_os::Calls().foreground, 3);
    EXPECT_THAT(Actions(), ElementsAre("save 3", "refill 3", "refill 3", "refill 3"));
}

TEST_F(FocusFixture, AProgramBroughtInFrontDuringARefillKeepsTheNextPressOfThePass) {
    virtual_os::QueueKeyStates(kHome, {0x8001});
    virtual_os::QueueKeyStates(kEnd, {0x8001});  // typed into the other program
    virtual_os::OnSleep(
        [](std::chrono::milliseconds) { virtual_os::SetAnotherProgramInFront(true); });
    pantrix::WorkerPass();
    virtual_os::OnSleep(nullptr);
    EXPECT_THAT(Actions(), ElementsAre("save 3", "refill 3"));
}

// A press seen while another program is in front, held on or remembered by the "pressed since the
// last query" bit, leaves its key quiet until a pass reads it let go; the same for each binding.
struct Binding {
    const char* name;
    std::function<void(std::uint16_t)> read;  // the key's state in the next pass
    std::vector<std::string> actions;
};

void PrintTo(const Binding& b, std::ostream* out) {
    *out << b.name;
}

const Binding kBindings[] = {
    {"refill_key",
     [](std::uint16_t state) { virtual_os::QueueKeyStates(kEnd, {state}); },
     {"refill 7"}},
    {"default_key",
     [](std::uint16_t state) { virtual_os::QueueKeyStates(kHome, {state}); },
     {"save 3", "refill 3"}},
    {"undo_key",
     [](std::uint16_t state) { virtual_os::QueueKeyStates(kBackspace, {state}); },
     {"undo"}},
    // Ctrl held all along: the chord's key is what began elsewhere or not.
    {"key_chord",
     [](std::uint16_t state) {
         virtual_os::SetKeyState(kLeftCtrl, 0x8000);
         virtual_os::QueueKeyStates(kF1, {state});
     },
     {"save 12", "refill 12"}},
};

struct Read {
    bool elsewhere;
    std::uint16_t state;
    bool acts;
};

struct Course {
    const char* name;
    std::vector<Read> passes;
};

void PrintTo(const Course& c, std::ostream* out) {
    *out << c.name;
}

const Course kCourses[] = {
    {"held_into_the_game",
     {{true, 0x8001, false},
      {false, 0x8000, false},
      {false, 0x8000, false},
      {false, 0x0000, false},
      {false, 0x8001, true}}},
    // Let go and pressed again between two passes: the bit may be of the press made elsewhere.
    {"let_go_and_pressed_again_between_passes",
     {{true, 0x8001, false}, {false, 0x0001, false}, {false, 0x8001, true}}},
    {"held_on_while_another_program_came_in_front",
     {{false, 0x8001, true},
      {true, 0x8000, false},
      {false, 0x8000, false},
      {false, 0x0000, false},
      {false, 0x8001, true}}},
    {"tapped_elsewhere_then_pressed_in_the_game", {{true, 0x0001, false}, {false, 0x8001, true}}},
    {"held_in_the_game_repeats", {{false, 0x8001, true}, {false, 0x8000, true}}},
};

class BeganElsewhere : public FocusFixture,
                       public testing::WithParamInterface<std::tuple<Binding, Course>> {};

TEST_P(BeganElsewhere, DoesNothingUntilTheKeyIsLetGo) {
    const auto& [binding, course] = GetParam();
    std::vector<std::vector<std::string>> actions;
    std::vector<std::vector<std::string>> expected;
    for (const Read& read : course.passes) {
        virtual_os::SetAnotherProgramInFront(read.elsewhere);
        binding.read(read.state);
        virtual_os::ClearEvents();
        pantrix::WorkerPass();
        actions.push_back(Actions());
        expected.push_back(read.acts ? binding.actions : std::vector<std::string>{});
    }
    EXPECT_EQ(actions, expected);
}

INSTANTIATE_TEST_SUITE_P(Pass, BeganElsewhere,
                         testing::Combine(testing::ValuesIn(kBindings),
                                          testing::ValuesIn(kCourses)),
                         [](const testing::TestParamInfo<std::tuple<Binding, Course>>& test) {
                             return std::string(std::get<0>(test.param).name) + "_" +
                                    std::get<1>(test.param).name;
                         });

// A pad chord completed elsewhere fires only when pressed again in the game; one that waits for a
// larger chord fires only if the game was in front when it became complete.
TEST_F(FocusFixture, APadChordCompletedElsewhereWaitsForANewPress) {
    using pantrix::os::PadReading;
    pantrix::g_settings.PadPantrix =
        pantrix::PadChord{button::kBack | button::kDPadUp, "Back+DPadUp"};
    pantrix::g_settings.PadPantrixUndo = pantrix::PadChord{button::kDPadUp, "DPadUp"};
    pantrix::g_settings.PadSetouts = {};
    const auto pass = [](bool elsewhere, std::uint16_t buttons) {
        virtual_os::SetAnotherProgramInFront(elsewhere);
        virtual_os::SetPad(0, PadReading{buttons, 0, 0});
        virtual_os::ClearEvents();
        pantrix::WorkerPass();
        return Actions();
    };
    EXPECT_THAT(pass(true, button::kBack | button::kDPadUp), IsEmpty());
    EXPECT_THAT(pass(false, button::kBack | button::kDPadUp), IsEmpty());
    EXPECT_THAT(pass(false, 0), IsEmpty());
    EXPECT_THAT(pass(false, button::kBack | button::kDPadUp), ElementsAre("refill 7"));
    EXPECT_THAT(pass(false, 0), IsEmpty());
    // DPadUp waits for Back+DPadUp; the game comes in front meanwhile.
    EXPECT_THAT(pass(true, button::kDPadUp), IsEmpty());
    EXPECT_THAT(pass(false, 0), IsEmpty());
    EXPECT_THAT(pass(false, button::kDPadUp), IsEmpty());
    EXPECT_THAT(pass(false, 0), ElementsAre("undo"));
}

TEST_F(FocusFixture, AConsoleCommandActsWhateverWindowIsInFront) {
    pantrix::g_consoleLink.connected = pantrix::ConnectConsole();
    pantrix::g_consoleLink.lastTry = pantrix::os::Now();
    virtual_os::SetAnotherProgramInFront(true);
    virtual_socket::Arrive(virtual_os::Elapsed(), "pantrix set 5");
    virtual_os::ClearEvents();
    pantrix::WorkerPass();
    EXPECT_THAT(Actions(), ElementsAre("save 5", "refill 5"));
}

TEST_F(FocusFixture, APressLetGoInAnotherProgramDoesNotActWhenTheGameComesBack) {
    virtual_os::SetAnotherProgramInFront(true);
    virtual_os::QueueKeyStates(kEnd, {0x0001});  // pressed and let go since the last pass
    virtual_os::SetPad(0, pantrix::os::PadReading{button::kBack, 0, 0});
    pantrix::WorkerPass();
    virtual_os::SetAnotherProgramInFront(false);
    pantrix::WorkerPass();  // Back still held: it fired (quietly) once already
    EXPECT_THAT(Actions(), IsEmpty());
}

}  // namespace
