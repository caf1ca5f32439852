// The gamepad in the main loop's pass, on virtual pads: when a chord fires, the trigger threshold,
// which pad is read, and how often an absent pad is looked for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "pass_fakes.h"
#include "plugin/pad_chords.h"
#include "plugin/worker.h"
#include "recording_loader.h"
#include "virtual_os.h"

namespace {

namespace button = pantrix::pad_button;
using pantrix::os::PadReading;
using pass_fakes::Actions;
using testing::ElementsAre;

constexpr std::uint16_t kBack = button::kBack;
constexpr std::uint16_t kUp = button::kDPadUp;
constexpr std::uint16_t kA = button::kA;

PadReading Pad(std::uint16_t buttons, std::uint8_t left = 0, std::uint8_t right = 0) {
    return PadReading{buttons, left, right};
}

// A chord's mask is wider than a reading's 16 buttons because it also holds kLT and kRT, which a
// reading gives as amounts from 0 to 255.
pantrix::PadChord Chord(std::uint32_t buttons, const char* text) {
    return pantrix::PadChord{buttons, text};
}

// PadPantrix Back+DPadUp, PadPantrixDefault LT, PadPantrixUndo DPadUp, PadSetouts A -> 5 and
// A+RT -> 6.
void BindPad() {
    auto& settings = pantrix::g_settings;
    // The chords overlap, and the cases depend on it: DPadUp alone is undo and also part of
    // Back+DPadUp, and A alone is a setout and also part of A+RT.
    settings.PadPantrix = Chord(kBack | kUp, "Back+DPadUp");
    settings.PadPantrixDefault = Chord(button::kLT, "LT");
    settings.PadPantrixUndo = Chord(kUp, "DPadUp");
    settings.PadSetouts = {{Chord(kA, "A"), 5, "A"}, {Chord(kA | button::kRT, "A+RT"), 6, "A+RT"}};
    settings.DefaultSetout = 3;
}

class PadPass : public testing::Test {
  protected:
    void SetUp() override { pass_fakes::ResetPass(); }

    // One pass with pad 0 in this state; the actions it took.
    static std::vector<std::string> PassWith(std::optional<PadReading> pad) {
        // Changes pad 0 alone; other pads stay as the test set them. The list is cleared before
        // the pass, so the result holds that pass's actions and nothing older.
        virtual_os::SetPad(0, pad);
        virtual_os::ClearEvents();
        pantrix::WorkerPass();
        return Actions();
    }
};

struct StepsCase {
    const char* name;
    std::vector<std::optional<PadReading>> pad0;  // one per pass, after a first pass at rest
    std::vector<std::vector<std::string>> actions;
};

void PrintTo(const StepsCase& c, std::ostream* out) {
    *out << c.name;
}

// PadPass already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class PadSteps : public PadPass, public testing::WithParamInterface<StepsCase> {};

TEST_P(PadSteps, FireOnceWhenAChordBecomesComplete) {
    BindPad();
    // Buttons already down when a pad is found do not fire, so without this pass a case's first
    // chord would be lost.
    PassWith(Pad(0));  // finds pad 0 at rest
    std::vector<std::vector<std::string>> actions;
    for (const auto& pad : GetParam().pad0) {
        actions.push_back(PassWith(pad));
    }
    EXPECT_EQ(actions, GetParam().actions);
}

using Steps = std::vector<std::vector<std::string>>;
const std::vector<std::string> kNone;
const std::vector<std::string> kRefill{"refill 7"};
const std::vector<std::string> kSetout5{"save 5", "refill 5"};

INSTANTIATE_TEST_SUITE_P(
    Pad, PadSteps,
    testing::Values(
        StepsCase{"held_chord_fires_once",
                  {Pad(kBack | kUp), Pad(kBack | kUp), Pad(kBack | kUp)},
                  Steps{kRefill, kNone, kNone}},
        StepsCase{"again_after_release",
                  {Pad(kBack | kUp), Pad(0), Pad(kBack | kUp)},
                  Steps{kRefill, kNone, kRefill}},
        StepsCase{"built_up_button_by_button",
                  {Pad(kBack), Pad(kBack | kUp), Pad(kUp)},
                  Steps{kNone, kRefill, kNone}},
        // DPadUp alone is the undo chord, part of Back+DPadUp: it waits 150 ms for the larger
        // chord, which takes over when it completes in time; held longer, DPadUp fires first.
        StepsCase{"smaller_chord_first", {Pad(kUp), Pad(kBack | kUp)}, Steps{kNone, kRefill}},
        StepsCase{"smaller_chord_held_past_the_wait",
                  {Pad(kUp), Pad(kUp), Pad(kUp), Pad(kBack | kUp)},
                  Steps{kNone, kNone, {"undo"}, kRefill}},
        StepsCase{
            "smaller_chord_let_go_within_the_wait", {Pad(kUp), Pad(0)}, Steps{kNone, {"undo"}}},
        StepsCase{"releasing_a_button_fires_no_smaller_chord",
                  {Pad(kBack | kUp), Pad(kUp)},
                  Steps{kRefill, kNone}},
        // A is part of A+RT.
        StepsCase{"a_pad_setout",
                  {Pad(kA), Pad(kA), Pad(kA), Pad(kA)},
                  Steps{kNone, kNone, kSetout5, kNone}},
        StepsCase{"trigger_a_third_down_is_not_pressed",
                  {Pad(kA, 0, 85), Pad(kA, 0, 86)},
                  Steps{kNone, {"save 6", "refill 6"}}},
        StepsCase{"left_trigger_past_a_third_is_the_default",
                  {Pad(0, 85), Pad(0, 86), Pad(0, 255), Pad(0, 40), Pad(0, 200)},
                  Steps{kNone, {"save 3", "refill 3"}, kNone, kNone, {"save 3", "refill 3"}}}),
    [](const testing::TestParamInfo<StepsCase>& test) { return std::string(test.param.name); });

TEST_F(PadPass, AChordHeldWhileThePadComesBackWaitsForANewPress) {
    BindPad();
    PassWith(Pad(0));
    PassWith(std::nullopt);
    std::vector<std::string> actions;
    for (int pass = 0; pass < 25; ++pass) {  // found again within 2 s, A held all along
        const auto more = PassWith(Pad(kA));
        actions.insert(actions.end(), more.begin(), more.end());
    }
    EXPECT_THAT(actions, ElementsAre());
    EXPECT_THAT(PassWith(Pad(0)), ElementsAre());
    EXPECT_THAT(PassWith(Pad(kA)), ElementsAre());  // A waits 150 ms for A+RT
    EXPECT_THAT(PassWith(Pad(kA)), ElementsAre());
    EXPECT_EQ(PassWith(Pad(kA)), kSetout5);
}

// Only the pad's state is read, once a pass, so that the library's queue of presses stays the
// game's: a press made and let go between two passes is not seen, one held over a pass is.
TEST_F(PadPass, APressShorterThanAPassIsNotSeenAndOneHeldOverAPassIs) {
    BindPad();
    PassWith(Pad(0));
    virtual_os::SetPad(0, Pad(kBack | kUp));
    virtual_os::SetPad(0, Pad(0));
    EXPECT_THAT(PassWith(Pad(0)), ElementsAre());
    EXPECT_EQ(PassWith(Pad(kBack | kUp)), kRefill);
    EXPECT_THAT(PassWith(Pad(0)), ElementsAre());
}

TEST_F(PadPass, PressesMadeBeforeThePadWasFoundFireNothing) {
    BindPad();
    virtual_os::SetPad(0, Pad(0));
    virtual_os::SetPad(0, Pad(kBack | kUp));
    virtual_os::SetPad(0, Pad(0));
    EXPECT_THAT(PassWith(Pad(0)), ElementsAre());
    EXPECT_THAT(PassWith(Pad(0)), ElementsAre());
}

TEST_F(PadPass, TheFirstConnectedPadIsUsedAndAnotherTakesOverWhenItGoes) {
    BindPad();
    virtual_os::SetPad(1, Pad(0));
    virtual_os::SetPad(2, Pad(0));
    pantrix::WorkerPass();
    virtual_os::SetPad(2, Pad(kA));
    EXPECT_THAT(PassWith(std::nullopt), ElementsAre());  // pad 1 is read, not pad 2

    virtual_os::SetPad(1, std::nullopt);  // pad 1 is unplugged; pad 2 holds A meanwhile
    for (int pass = 0; pass < 25; ++pass) {
        pantrix::WorkerPass();
    }
    virtual_os::SetPad(2, Pad(0));
    pantrix::WorkerPass();
    virtual_os::SetPad(2, Pad(kA));
    for (int pass = 0; pass < 3; ++pass) {  // A waits 150 ms for A+RT
        pantrix::WorkerPass();
    }
    EXPECT_THAT(
        testing_loader::Texts(),
        ElementsAre("[Pantrix] [Pad] using gamepad 1", "[Pantrix] [Pad] gamepad 1 is gone",
                    "[Pantrix] [Pad] using gamepad 2", "[Pantrix] [Pad] A: change setout to 5"));
}

TEST_F(PadPass, AnAbsentPadIsLookedForAtMostEveryTwoSeconds) {
    BindPad();
    for (int pass = 0; pass < 100; ++pass) {  // ten seconds
        pantrix::WorkerPass();
    }
    // At 0, 2, 4, 6 and 8 s, each time all four pads.
    EXPECT_EQ(virtual_os::Calls().pad, 5 * 4);
    EXPECT_EQ(virtual_os::Calls().padLibrary, 1);
    virtual_os::SetPad(3, Pad(0));
    // The next search falls due at 10 s, in the first of these passes. The five failed searches
    // before it must have logged nothing.
    for (int pass = 0; pass < 20; ++pass) {
        pantrix::WorkerPass();
    }
    EXPECT_EQ(testing_loader::Texts(), std::vector<std::string>{"[Pantrix] [Pad] using gamepad 3"});
}

TEST_F(PadPass, WithoutALibraryThePadIsIgnoredWithOneLineAndTheKeysWork) {
    BindPad();
    virtual_os::SetPadLibrary(false);
    virtual_os::SetKeyState(35, 0x8000);
    for (int pass = 0; pass < 30; ++pass) {
        pantrix::WorkerPass();
    }
    // With End held a pass takes 200 ms, so the 30 passes last 6 s, yet a library that failed to
    // load is not tried again.
    EXPECT_EQ(virtual_os::Calls().padLibrary, 1);
    EXPECT_EQ(virtual_os::Calls().pad, 0);
    // Nothing clears the events in this test, so the list holds one refill for each of the 30
    // passes.
    EXPECT_EQ(Actions(), std::vector<std::string>(30, "refill 7"));
    EXPECT_EQ(testing_loader::Texts(),
              std::vector<std::string>{"[Pantrix] No gamepad library found: the pad settings are "
                                       "ignored, the keys work as before"});
}

TEST_F(PadPass, WithoutAPadSettingTheLibraryIsNeverLoaded) {
    // All buttons down and both triggers full would complete any chord, but without BindPad the
    // settings hold none.
    virtual_os::SetPad(0, Pad(0xFFFF, 255, 255));
    for (int pass = 0; pass < 30; ++pass) {
        pantrix::WorkerPass();
    }
    EXPECT_EQ(virtual_os::Calls().padLibrary, 0);
    EXPECT_EQ(virtual_os::Calls().pad, 0);
}

}  // namespace

namespace {

int CampMarks() {
    int marks = 0;
    for (const std::string& event : virtual_os::Events()) {
        marks += event == "camp here" ? 1 : 0;
    }
    return marks;
}

// PadMarkCamp alone makes the pad read, and fires once per press, as the other chords do.
TEST_F(PadPass, TheCampChordMarksOncePerPress) {
    constexpr std::uint16_t kDown = button::kDPadDown;
    pantrix::g_settings.PadMarkCamp = Chord(kBack | kDown, "Back+DPadDown");
    int marks = 0;
    for (const std::uint16_t buttons : {0, kBack | kDown, kBack | kDown, 0, kBack | kDown}) {
        EXPECT_THAT(PassWith(Pad(buttons)), ElementsAre()) << "no refill, no save";
        marks += CampMarks();
    }
    EXPECT_EQ(marks, 2);
    EXPECT_EQ(testing_loader::Texts(),
              (std::vector<std::string>{"[Pantrix] [Pad] using gamepad 0",
                                        "[Pantrix] [Pad] Back+DPadDown: camp here",
                                        "[Pantrix] [Pad] Back+DPadDown: camp here"}));
}

}  // namespace
