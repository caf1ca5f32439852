// SetoutKeys in the main loop's pass, on virtual keys: which chord fires, what it queries, and how
// it shares a key with the plain hotkeys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "pass_fakes.h"
#include "plugin/worker.h"
#include "recording_loader.h"
#include "virtual_os.h"

namespace {

using pantrix::kAlt;
using pantrix::kCtrl;
using pantrix::kShift;
using pantrix::SetoutKey;
using pass_fakes::kEnd;
using pass_fakes::kF1;
using pass_fakes::kLeftAlt;
using pass_fakes::kLeftCtrl;
using pass_fakes::kRightShift;

SetoutKey Chord(std::uint8_t modifiers, std::int32_t key, const char* text, std::int32_t setout) {
    return SetoutKey{pantrix::KeyChord{modifiers, key, text}, setout, text};
}

// Ordered as the settings reader orders them: by key, the most modifiers first.
const std::vector<SetoutKey> kCtrlEnd{Chord(kCtrl, kEnd, "Ctrl+End", 12)};
// Tests put these straight into g_settings, so the order has to be right here. Extra modifiers do
// not rule a chord out, so with Ctrl and Shift down both chords fit, and the first, setout 1, must
// win. Setout 0 is a real target, not "none".
const std::vector<SetoutKey> kF1Chords{Chord(kCtrl | kShift, kF1, "Ctrl+Shift+F1", 1),
                                       Chord(kCtrl, kF1, "Ctrl+F1", 0)};

struct ChordCase {
    const char* name;
    std::vector<SetoutKey> chords;
    std::map<std::int32_t, std::uint16_t> held;  // for the whole pass
    std::vector<std::string> pass;
    std::vector<std::string> lines;
    // Queued for an earlier pass, whose events and lines are not compared; a state no pass asks
    // for stays queued, as the system keeps a key's "pressed since" bit until it is asked.
    std::map<std::int32_t, std::uint16_t> before = {};
};

void PrintTo(const ChordCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyChordPass : public testing::TestWithParam<ChordCase> {
  protected:
    void SetUp() override {
        pass_fakes::ResetPass();  // no link: the pass only sleeps
    }
};

TEST_P(KeyChordPass, FiresTheMostSpecificChordAndLeavesItsKeyToIt) {
    const ChordCase& c = GetParam();
    pantrix::g_settings.SetoutKeys = c.chords;
    if (!c.before.empty()) {
        for (const auto& [key, state] : c.before) {
            virtual_os::QueueKeyStates(key, {state});
        }
        pantrix::WorkerPass();
        virtual_os::ClearEvents();
        testing_loader::ClearLines();
    }
    for (const auto& [key, state] : c.held) {
        virtual_os::QueueKeyStates(key, {state});  // the second query of a pass would see 0
    }
    pantrix::WorkerPass();
    EXPECT_EQ(virtual_os::Events(), c.pass);
    EXPECT_EQ(testing_loader::Texts(), c.lines);
}

// Ends a pass without a link. The "pause 100" before it is the refill's own, so a pass with one
// refill takes 200 ms.
const char* const kSleep = "sleep 100";

// Both keys of each modifier the chords use are asked first in every pass, then every chord's key.
#define CTRL "key 162", "key 163"
// Expands to bare list items inside a case's braces. Both keys of a pair are listed even when the
// first is down: the left Ctrl cases still expect "key 163".
#define CTRL_SHIFT "key 162", "key 163", "key 160", "key 161"

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyChordPass,
    testing::Values(
        ChordCase{"nothing_down_still_asks_for_the_chord_key",
                  kF1Chords,
                  {},
                  {CTRL_SHIFT, "key 112", "key 36", "key 35", kSleep},
                  {}},
        ChordCase{"ctrl_end_takes_end_from_the_refill_key",
                  kCtrlEnd,
                  {{kLeftCtrl, 0x8000}, {kEnd, 0x8000}},
                  {CTRL, "key 35", "save 12", "refill 12 at 0", "pause 100", "key 36", kSleep},
                  {"[Pantrix] [Keys] Ctrl+End: change setout to 12"}},
        ChordCase{"end_alone_still_refills",
                  kCtrlEnd,
                  {{kEnd, 0x8000}},
                  {CTRL, "key 35", "key 36", "refill 7 at 0", "pause 100", kSleep},
                  {}},
        ChordCase{"shift_end_is_not_ctrl_end",
                  kCtrlEnd,
                  {{kRightShift, 0x8000}, {kEnd, 0x8000}},
                  {CTRL, "key 35", "key 36", "refill 7 at 0", "pause 100", kSleep},
                  {}},
        ChordCase{"a_tap_of_end_with_ctrl_is_seen_once_by_the_chord",
                  kCtrlEnd,
                  {{kLeftCtrl, 0x8000}, {kEnd, 0x0001}},
                  {CTRL, "key 35", "save 12", "refill 12 at 0", "pause 100", "key 36", kSleep},
                  {"[Pantrix] [Keys] Ctrl+End: change setout to 12"}},
        ChordCase{"ctrl_shift_f1_over_ctrl_f1",
                  kF1Chords,
                  {{kLeftCtrl, 0x8000}, {kRightShift, 0x8000}, {kF1, 0x8000}},
                  {CTRL_SHIFT, "key 112", "save 1", "refill 1 at 0", "pause 100", "key 36",
                   "key 35", kSleep},
                  {"[Pantrix] [Keys] Ctrl+Shift+F1: change setout to 1"}},
        ChordCase{"ctrl_f1_without_shift",
                  kF1Chords,
                  {{kLeftCtrl, 0x8000}, {kF1, 0x8000}},
                  {CTRL_SHIFT, "key 112", "save 0", "refill 0 at 0", "pause 100", "key 36",
                   "key 35", kSleep},
                  {"[Pantrix] [Keys] Ctrl+F1: change setout to 0"}},
        ChordCase{"ctrl_alt_f1_is_still_ctrl_f1",
                  kF1Chords,
                  {{kLeftCtrl, 0x8000}, {kLeftAlt, 0x8000}, {kF1, 0x8000}},
                  {CTRL_SHIFT, "key 112", "save 0", "refill 0 at 0", "pause 100", "key 36",
                   "key 35", kSleep},
                  {"[Pantrix] [Keys] Ctrl+F1: change setout to 0"}},
        // Ctrl+F1 pressed quickly: Ctrl already let go when the pass sees F1.
        ChordCase{"a_ctrl_pressed_during_the_last_pass_counts",
                  kF1Chords,
                  {{kLeftCtrl, 0x0001}, {kF1, 0x0001}},
                  {CTRL_SHIFT, "key 112", "save 0", "refill 0 at 0", "pause 100", "key 36",
                   "key 35", kSleep},
                  {"[Pantrix] [Keys] Ctrl+F1: change setout to 0"}},
        ChordCase{
            "two_keys_two_chords_in_order_of_keys",
            {Chord(kCtrl, kEnd, "Ctrl+End", 12), Chord(kAlt, kF1, "Alt+F1", 3)},
            {{kLeftCtrl, 0x8000}, {kLeftAlt, 0x8000}, {kEnd, 0x8000}, {kF1, 0x8000}},
            {"key 162", "key 163", "key 164", "key 165", "key 35", "save 12", "refill 12 at 0",
             "pause 100", "key 112", "save 3", "refill 3 at 100", "pause 100", "key 36", kSleep},
            {"[Pantrix] [Keys] Ctrl+End: change setout to 12",
             "[Pantrix] [Keys] Alt+F1: change setout to 3"}},
        ChordCase{"a_chord_without_modifiers_asks_for_none",
                  {Chord(0, kF1, "F1", 4)},
                  {{kF1, 0x8000}},
                  {"key 112", "save 4", "refill 4 at 0", "pause 100", "key 36", "key 35", kSleep},
                  {"[Pantrix] [Keys] F1: change setout to 4"}},
        // F1 tapped alone, Ctrl pressed a pass later: the tap was spent by its own pass.
        ChordCase{"a_key_tapped_before_its_modifier_fires_nothing",
                  kF1Chords,
                  {{kLeftCtrl, 0x8000}},
                  {CTRL_SHIFT, "key 112", "key 36", "key 35", kSleep},
                  {},
                  {{kF1, 0x0001}}}),
    [](const testing::TestParamInfo<ChordCase>& test) { return std::string(test.param.name); });

#undef CTRL
#undef CTRL_SHIFT

// Counterpart of a_ctrl_pressed_during_the_last_pass_counts: the first pass uses up Ctrl's press
// bit, so F1 going down one pass later finds Ctrl up and must not fire.
TEST_F(KeyChordPass, ACtrlPressedBeforeTheLastPassNoLongerCounts) {
    pantrix::g_settings.SetoutKeys = kF1Chords;
    virtual_os::QueueKeyStates(kLeftCtrl, {0x0001});  // seen, and spent, by this pass
    pantrix::WorkerPass();
    // Has to be queued after the first pass; any earlier, that pass would still count Ctrl and
    // fire the chord.
    virtual_os::QueueKeyStates(kF1, {0x8000});
    pantrix::WorkerPass();
    EXPECT_EQ(testing_loader::Texts(), std::vector<std::string>{});
}

using KeyChordHeld = KeyChordPass;

TEST_F(KeyChordHeld, RepeatsLikeTheRefillKeyAndSavesEachTime) {
    pantrix::g_settings.SetoutKeys = kCtrlEnd;
    // This state holds for every query until changed, unlike the queued states, which are used up
    // one by one.
    virtual_os::SetKeyState(kLeftCtrl, 0x8000);
    virtual_os::SetKeyState(kEnd, 0x8000);
    for (int pass = 0; pass < 5; ++pass) {  // one second: refill, its pause and the pass's wait
        pantrix::WorkerPass();
    }
    EXPECT_EQ(virtual_os::Elapsed().count(), 1000);
    EXPECT_EQ(testing_loader::Texts(),
              std::vector<std::string>(5, "[Pantrix] [Keys] Ctrl+End: change setout to 12"));
    int refills = 0;
    for (const auto& event : virtual_os::Events()) {
        // Searching at position 0 only makes this a prefix test, and the bool adds 0 or 1. The
        // whole event cannot be compared because its time grows: "refill 12 at 0", then "refill 12
        // at 200".
        refills += event.rfind("refill 12", 0) == 0;
        EXPECT_NE(event.rfind("refill 7", 0), 0u) << "End fired on its own";
    }
    EXPECT_EQ(refills, 5);
}

}  // namespace

namespace {

bool Contains(const std::vector<std::string>& events, const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

// KeyMarkCamp fires as a chord does, only with its modifiers, and takes its key from the hotkeys.
TEST_F(KeyChordPass, TheCampChordMarksTheCampOnlyWithItsModifiers) {
    constexpr std::int32_t kF9 = 0x78;
    pantrix::g_settings.KeyMarkCamp = pantrix::KeyChord{kCtrl, kF9, "Ctrl+F9"};
    virtual_os::QueueKeyStates(kF9, {0x8000});
    pantrix::WorkerPass();
    EXPECT_FALSE(Contains(virtual_os::Events(), "camp here"));
    EXPECT_EQ(testing_loader::Texts(), std::vector<std::string>{});

    virtual_os::ClearEvents();
    virtual_os::QueueKeyStates(kLeftCtrl, {0x8000});
    virtual_os::QueueKeyStates(kF9, {0x8000});
    pantrix::WorkerPass();
    EXPECT_TRUE(Contains(virtual_os::Events(), "camp here"));
    EXPECT_EQ(testing_loader::Texts(),
              std::vector<std::string>{"[Pantrix] [Keys] Ctrl+F9: camp here"});
    EXPECT_EQ(pass_fakes::Actions(), std::vector<std::string>{}) << "no refill, no save";
}

}  // namespace
