// When the next command may go to the plug-in: only once a report proves that the one in flight
// has been taken.
#include "command_pacing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pantrix::tool {
namespace {

using namespace std::chrono_literals;

const PacingClock::time_point kStart{};

std::string Result(int setout) {
    return "[Pantrix] Pantrix form Set" + std::to_string(setout) + " [Kit]";
}

struct PacingCase {
    const char* name;
    std::vector<std::string> before;  // reports a second before the command: the keys at work
    std::string wire;
    std::string report;
    bool answers;
    bool released;
};

void PrintTo(const PacingCase& c, std::ostream* os) {
    *os << c.name;
}

const PacingCase kPacingCases[] = {
    {"set_answered", {}, "pantrix set 5", Result(5), true, true},
    {"set_answered_while_home_is_held",
     {Result(3), Result(3)},
     "pantrix set 5",
     Result(5),
     true,
     true},
    {"key_report_is_no_answer", {Result(3)}, "pantrix set 5", Result(3), false, false},
    // End refills the current setout, so its report looks like the answer.
    {"set_of_the_current_setout", {Result(5)}, "pantrix set 5", Result(5), true, false},
    {"set_of_a_setout_a_key_refilled_lately",
     {Result(5), Result(3)},
     "pantrix set 5",
     Result(5),
     true,
     false},
    {"set_of_an_empty_setout", {}, "pantrix set 40", "[Pantrix] setout is empty", true, false},
    {"set_far_from_camp",
     {},
     "pantrix set 4",
     "[Pantrix] Too far away from supply point",
     true,
     false},
    {"set_with_a_line_feed", {}, "pantrix set 5\n", Result(5), true, true},
    {"set_twelve_is_not_set_one", {}, "pantrix set 1", Result(12), false, false},
    {"default_looks_like_home", {}, "pantrix default", Result(3), true, false},
    {"refill_looks_like_end", {}, "pantrix refill", Result(3), true, false},
    {"reload_while_keys_refill",
     {Result(3), Result(3)},
     "pantrix reload",
     "[Pantrix] [Console] Reoload Plugin",
     true,
     true},
    {"reload_not_answered_by_a_refill", {}, "pantrix reload", Result(3), false, false},
    {"undo",
     {Result(3)},
     "pantrix undo",
     "[Pantrix] Undo: back to before the refill from Set3 [Kit]",
     true,
     true},
    {"undo_refused",
     {},
     "pantrix undo",
     "[Pantrix] Undo refused: the items changed since the refill",
     true,
     true},
    {"undo_while_an_undo_key_repeats",
     {"[Pantrix] Nothing to undo"},
     "pantrix undo",
     "[Pantrix] Nothing to undo",
     true,
     false},
    {"refill_skipped",
     {},
     "pantrix refill",
     "[Pantrix] Save data not writable, refill skipped",
     true,
     false},
    {"undo_skipped_after_another_save_was_loaded",
     {},
     "pantrix undo",
     "[Pantrix] Player not in a playable stage, undo skipped",
     true,
     true},
    {"refill_taken_back",
     {},
     "pantrix set 5",
     "[Pantrix] Storage changed by the game during the refill, refill stopped, memory is back as "
     "it "
     "was",
     true,
     false},
    {"undo_is_no_refill",
     {},
     "pantrix set 5",
     "[Pantrix] Carried items could not be written, undo stopped, memory is back as it was",
     false,
     false},
    // The list and the preview are answered by their closing report, which no key gives.
    {"list_closing_report",
     {Result(3)},
     "pantrix list",
     "[Pantrix] 4 setouts, current Set3",
     true,
     true},
    {"list_line_is_no_answer",
     {},
     "pantrix list",
     "[Pantrix] Set5 [Kit] 2 entries, 9 items (current)",
     false,
     false},
    {"list_skipped",
     {},
     "pantrix list",
     "[Pantrix] Save data not readable, list skipped",
     true,
     true},
    {"list_not_answered_by_a_refill", {}, "pantrix list", Result(3), false, false},
    {"preview_closing_report",
     {Result(2)},
     "pantrix preview 2",
     "[Pantrix] Preview Set2 done: storage has enough; a refill is allowed here",
     true,
     true},
    {"preview_items_are_no_answer",
     {},
     "pantrix preview 2",
     "[Pantrix] Preview Set2 [Kit]: item 7 2 -> 5 (storage 40 -> 37)",
     false,
     false},
    {"preview_of_another_setout_is_no_answer",
     {},
     "pantrix preview 2",
     "[Pantrix] Preview Set12 done: storage has enough; a refill is allowed here",
     false,
     false},
    {"preview_of_the_current_setout",
     {},
     "pantrix preview",
     "[Pantrix] Preview Set12 done: storage has enough; a refill is allowed here",
     true,
     true},
    {"preview_skipped",
     {},
     "pantrix preview 4",
     "[Pantrix] Save data not readable, preview skipped",
     true,
     true},
    {"preview_of_an_empty_setout_looks_like_a_key",
     {},
     "pantrix preview 40",
     "[Pantrix] setout is empty",
     true,
     false},
    {"preview_80_is_only_logged",
     {},
     "pantrix preview 80",
     "[Pantrix] setout is empty",
     false,
     false},
    {"preview_not_answered_by_a_refill", {}, "pantrix preview 3", Result(3), false, false},
    {"refill_not_answered_by_a_preview",
     {},
     "pantrix refill",
     "[Pantrix] Preview Set3 done: storage has enough; a refill would be refused here: too far "
     "away from supply point",
     false,
     false},
};

class PacingTest : public testing::TestWithParam<PacingCase> {};

TEST_P(PacingTest, ReleasesTheNextCommandOnlyOnAnAnswerNoKeyCouldGive) {
    const PacingCase& c = GetParam();
    CommandPacer pacer(8);
    for (const std::string& report : c.before) {
        pacer.OnReport(report, kStart);
    }
    pacer.Add({c.wire, 0});
    pacer.Add({"pantrix set 7", 0});
    ASSERT_EQ(pacer.Next()->wire, c.wire);
    EXPECT_FALSE(pacer.Next());  // one at a time

    const CommandPacer::Verdict verdict = pacer.OnReport(c.report, kStart + 1s);
    EXPECT_EQ(verdict.answers.has_value(), c.answers);
    EXPECT_EQ(verdict.released, c.released);
    EXPECT_EQ(pacer.Next().has_value(), c.released);
}

INSTANTIATE_TEST_SUITE_P(Reports, PacingTest, testing::ValuesIn(kPacingCases));

TEST(PacingTest, TheTimeOutReleasesAndALateAnswerIsStillShownAsTheCommands) {
    CommandPacer pacer(8);
    pacer.Add({"pantrix refill", 0});
    pacer.Add({"pantrix set 6", 3});
    ASSERT_TRUE(pacer.Next());
    EXPECT_EQ(pacer.TimedOut()->wire, "pantrix refill");
    ASSERT_EQ(pacer.Next()->wire, "pantrix set 6");
    const CommandPacer::Verdict late = pacer.OnReport(Result(2), kStart);
    ASSERT_TRUE(late.answers);
    EXPECT_EQ(late.answers->wire, "pantrix refill");
    EXPECT_FALSE(late.released);
    const CommandPacer::Verdict answer = pacer.OnReport(Result(6), kStart);
    EXPECT_EQ(answer.answers->origin, 3U);
    EXPECT_TRUE(answer.released);
}

TEST(PacingTest, BoundsWhatOtherProgramsQueueAndDropsTheCommandsOfThoseGone) {
    CommandPacer pacer(2);
    pacer.Add({"pantrix set 1", 1});
    EXPECT_FALSE(pacer.Full());
    pacer.Add({"pantrix set 2", 2});
    EXPECT_TRUE(pacer.Full());
    EXPECT_TRUE(pacer.DropFrom(1));
    EXPECT_FALSE(pacer.DropFrom(1));
    EXPECT_FALSE(pacer.Full());
    EXPECT_EQ(pacer.Next()->wire, "pantrix set 2");
}

}  // namespace
}  // namespace pantrix::tool
