// The sound a refill or undo ends with: which cue for which outcome, through the paths every key,
// chord, pad button and command takes, and nothing at all with Sound off.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/settings.h"
#include "host/play/outcome_cue.h"
#include "host/play/slot_follow.h"
#include "refill_fixture.h"
#include "watched_memory.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Calls CueOutcome directly, without a refill. Unchanged expects an empty list even with Sound on,
// so silence there is a result of the outcome and not of the setting.
TEST(OutcomeCue, EachOutcomeItsCueAndNoneWithSoundOff) {
    virtual_os::Reset();
    const struct {
        pantrix::RunOutcome outcome;
        std::vector<std::string> withSound;
    } cases[] = {
        {pantrix::RunOutcome::Landed, {"cue done"}},
        {pantrix::RunOutcome::Refused, {"cue refused"}},
        {pantrix::RunOutcome::Unchanged, {}},
    };
    for (const auto& c : cases) {
        for (const bool sound : {false, true}) {
            pantrix::g_settings.Sound = sound;
            // Without this, the cue of the pass before would still be in the list that is compared
            // below.
            virtual_os::ClearEvents();
            pantrix::CueOutcome(c.outcome);
            EXPECT_EQ(virtual_os::Events(), sound ? c.withSound : std::vector<std::string>{});
        }
    }
    // This test has no fixture around it, and the settings are a global that later tests in the
    // same process would inherit.
    pantrix::g_settings = pantrix::Settings();
}

// One way to end a refill or undo. What arrange does is cleared from the event list before run
// starts, so only run can supply the expected cue.
struct CueCase {
    const char* name;
    std::function<void(sim_game::SimGame&)> arrange;
    std::function<void(sim_game::SimGame&)> run;
    const char* cue;
};

// GoogleTest finds this through the argument's type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const CueCase& c, std::ostream* out) {
    *out << c.name;
}

// The save data of a game that refuses every write.
class ReadOnlyMemory : public sim_game::WatchedMemory {
  public:
    using WatchedMemory::WatchedMemory;
    bool Writable(pantrix::Address, std::size_t) override { return false; }
};
sim_game::SimGame g_readOnlyGame;
// Built from the image of the game above, so it has to stay declared after it. Both live at
// namespace scope because the case selects this memory in arrange and the refill uses it only
// later, in run.
ReadOnlyMemory g_readOnly{g_readOnlyGame.Image()};

class Cues : public GameTest, public testing::WithParamInterface<std::tuple<CueCase, bool>> {
  protected:
    // Lays out a refill that can succeed: five of item 7 wanted, 40 in storage, and the player
    // standing exactly on the camp. Each refused case then spoils one thing about it.
    void SetUp() override {
        GameTest::SetUp();
        pantrix::ResetSaveInPlay();
        pantrix::g_currentSetout = 2;
        game_.SetSetoutName(2, "Traps");
        game_.SetSetoutItem(2, 0, {7, 5});
        game_.SetStorage(0, {7, 40});
        game_.SetStage(105);
        game_.SetPosition(0, 0, 0);
        pantrix::g_supplyPointList = nlohmann::json::parse(R"({"stg105Camp": [[0, 0, 0]]})");
    }
};

// Each run with Sound on and off, from a fresh game and fixture.
TEST_P(Cues, ARunEndsWithItsCueOnlyWithSoundOn) {
    const auto& [cueCase, sound] = GetParam();
    pantrix::g_settings.Sound = sound;
    cueCase.arrange(game_);
    virtual_os::ClearEvents();
    cueCase.run(game_);
    std::vector<std::string> cues;
    for (const std::string& event : virtual_os::Events()) {
        // rfind with position 0 can match only at the start, so this is a prefix test. It drops
        // the other events a run records.
        if (event.rfind("cue", 0) == 0) {
            cues.push_back(event);
        }
    }
    if (sound) {
        // Exactly one cue is accepted: a second one fails as much as a missing one.
        EXPECT_THAT(cues, ElementsAre(cueCase.cue));
    } else {
        EXPECT_THAT(cues, IsEmpty());
        EXPECT_EQ(virtual_os::Calls().cue, 0);
    }
}

// Crosses the eight cases with Sound off and on, which gives 16 tests. In too_far_away the player
// stands 900 units from the camp at the origin.
INSTANTIATE_TEST_SUITE_P(
    Sound, Cues,
    testing::Combine(
        testing::Values(CueCase{"refill_lands", [](auto&) {},
                                [](auto&) { pantrix::RefillInPlay(); }, "cue done"},
                        CueCase{"too_far_away", [](auto& game) { game.SetPosition(900, 0, 0); },
                                [](auto&) { pantrix::RefillInPlay(); }, "cue refused"},
                        CueCase{"empty_setout", [](auto& game) { game.SetSetoutName(2, ""); },
                                [](auto&) { pantrix::RefillInPlay(); }, "cue refused"},
                        CueCase{"not_writable", [](auto&) { pantrix::UseMemory(g_readOnly); },
                                [](auto&) { pantrix::RefillInPlay(); }, "cue refused"},
                        CueCase{"refill_stopped", [](auto&) {},
                                [](auto& game) {
                                    sim_game::WatchedMemory failing(game.Image());
                                    // Writes are counted from 1. Only the second fails, so the
                                    // writes that take the first store back go through.
                                    failing.failWrite = [](std::size_t number, pantrix::Address) {
                                        return number == 2;  // the first store went in: a take-back
                                    };
                                    pantrix::UseMemory(failing);
                                    pantrix::RefillInPlay();
                                    // The failing memory is a local of this lambda, so it must be
                                    // out of use before the lambda returns.
                                    pantrix::UseMemory(pantrix::DefaultMemory());
                                    // Other refusals give the same cue, so the report is what
                                    // shows that this refill really started and was stopped.
                                    EXPECT_THAT(
                                        testing_loader::Texts(),
                                        testing::Contains(testing::HasSubstr("refill stopped")));
                                },
                                "cue refused"},
                        CueCase{"undo_lands", [](auto&) {},
                                [](auto&) {
                                    pantrix::RefillInPlay();
                                    // The refill before it ends with a cue of its own, which would
                                    // otherwise count as a second one beside the undo's.
                                    virtual_os::ClearEvents();
                                    pantrix::UndoInPlay();
                                },
                                "cue done"},
                        CueCase{"nothing_to_undo", [](auto&) {},
                                [](auto&) { pantrix::UndoInPlay(); }, "cue refused"},
                        CueCase{
                            "undo_refused", [](auto&) {},
                            [](auto& game) {
                                pantrix::RefillInPlay();
                                virtual_os::ClearEvents();
                                // The refill left five in this entry. With four there now, the
                                // carried items no longer match what the refill wrote, and the
                                // undo is refused.
                                game.SetCarried(0, {7, 4});  // the player used one since the refill
                                pantrix::UndoInPlay();
                            },
                            "cue refused"}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<CueCase, bool>>& test) {
        // Gives names such as refill_lands_sound_on. GoogleTest needs them unique within the
        // suite, hence the suffix for the second parameter.
        return std::string(std::get<0>(test.param).name) +
               (std::get<1>(test.param) ? "_sound_on" : "_sound_off");
    });

}  // namespace
