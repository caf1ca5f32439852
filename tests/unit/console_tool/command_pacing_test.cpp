// When the next command may go to the plug-in: only once a report proves that the one in flight
// has been taken.
#include "link/command_pacing.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pantrix::tool {
namespace {

// Builds the report of a refill that landed, with the setout name fixed to Kit: Result(5) gives
// "[Pantrix] Pantrix form Set5 [Kit]". The tables use it both for a command's answer and for a
// key's refill, because the text is the same for both and the pacer has nothing else to tell them
// apart by.
std::string Result(int setout) {
    return "[Pantrix] Pantrix form Set" + std::to_string(setout) + " [Kit]";
}

// One report against one command in flight. Answering and releasing are expected separately: a
// report may fit the command and still be one a key could have caused, so "set_answered" expects
// an answer but no release. No row releases without an answer.
struct PacingCase {
    const char* name;
    // Fed to the pacer before the command is added. The test passes no time, so only the order
    // counts. A row with none of these makes its own report the first of the connection.
    std::vector<std::string> before;  // reports a second before the command: the keys at work
    // Next must hand this back byte for byte, and so the row with a line feed at the end expects
    // to get it back too.
    std::string wire;
    std::string report;
    // Whether the verdict names a command at all. Which one it names is checked in the other
    // tests.
    bool answers;
    // Serves two checks: the flag in the verdict, and whether Next then hands out the command
    // waiting behind.
    bool released;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// PacingCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const PacingCase& c, std::ostream* os) {
    *os << c.name;
}

// Many rows that fit a command have a near miss beside them that must not. Numbers are compared
// whole: Result(12) does not answer "pantrix set 1", though "Set1" is the start of "Set12". The
// word after "skipped" or "stopped" counts too: "undo skipped" is no answer to a refill, nor
// "refill skipped" to an undo. A new kind of report needs both sorts of row, and a release may be
// expected only where no key can cause the same line.
const PacingCase kPacingCases[] = {
    // A setout chord or pad button bound to 5 gives the same report, whatever came before.
    {"set_answered", {}, "pantrix set 5", Result(5), true, false},
    {"set_answered_while_home_is_held",
     {Result(3), Result(3)},
     "pantrix set 5",
     Result(5),
     true,
     false},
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
    {"set_with_a_line_feed", {}, "pantrix set 5\n", Result(5), true, false},
    // KeyMarkCamp and PadMarkCamp mark camps too; no key forgets one or asks where.
    {"camp_here",
     {},
     "pantrix camp here",
     "[Pantrix] Camp marked: stage 105 at [1250.0, 35.5, -800.0]",
     true,
     false},
    {"camp_here_listed",
     {},
     "pantrix camp here",
     "[Pantrix] Camp already listed: stage 105 at [1200.0, 35.5, -840.0] is in reach",
     true,
     false},
    {"camp_here_refused",
     {},
     "pantrix camp here",
     "[Pantrix] Stage 105 has 64 marked camps, camp skipped",
     true,
     false},
    {"camp_here_not_answered_by_where",
     {},
     "pantrix camp here",
     "[Pantrix] Stage 105 at [1250.0, 35.5, -800.0]: camp in reach",
     false,
     false},
    {"camp_forget",
     {},
     "pantrix camp forget",
     "[Pantrix] Camp forgotten: stage 105 at [1250.0, 35.5, -800.0]",
     true,
     true},
    {"camp_forget_refused",
     {},
     "pantrix camp forget",
     "[Pantrix] No marked camp in reach, forget skipped",
     true,
     true},
    {"camp_forget_not_answered_by_a_mark",
     {},
     "pantrix camp forget",
     "[Pantrix] Camp marked: stage 105 at [1250.0, 35.5, -800.0]",
     false,
     false},
    {"where",
     {},
     "pantrix where",
     "[Pantrix] Stage 105 at [1250.0, 35.5, -800.0]: nearest camp 812 units away (Range 500)",
     true,
     true},
    {"where_refused",
     {},
     "pantrix where",
     "[Pantrix] Player not in a playable stage, where skipped",
     true,
     true},
    {"where_not_answered_by_the_camp_cap",
     {},
     "pantrix where",
     "[Pantrix] Stage 105 has 64 marked camps, camp skipped",
     false,
     false},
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
    // An undo key or pad button gives every undo line.
    {"undo",
     {Result(3)},
     "pantrix undo",
     "[Pantrix] Undo: back to before the refill from Set3 [Kit]",
     true,
     false},
    {"undo_refused",
     {},
     "pantrix undo",
     "[Pantrix] Undo refused: the items changed since the refill",
     true,
     false},
    {"undo_skipped_by_the_supply_point_rule",
     {},
     "pantrix undo",
     "[Pantrix] Current stage not readable, undo skipped",
     true,
     false},
    {"refill_not_answered_by_an_undo_skipped",
     {},
     "pantrix refill",
     "[Pantrix] Player position not readable, undo skipped",
     false,
     false},
    {"undo_not_answered_by_a_refill_skipped",
     {},
     "pantrix undo",
     "[Pantrix] Player position not readable, refill skipped",
     false,
     false},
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
     false},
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
    // No key changes a setout: a change's own line, refusal or stop answers it and releases.
    {"save_answered",
     {},
     "pantrix save 7 Kit",
     "[Pantrix] Saved carried items as Set7 [Kit]",
     true,
     true},
    {"save_not_answered_by_its_backup",
     {},
     "pantrix save 7 Kit",
     "[Pantrix] Setouts of save slot 1 backed up to PantrixBackups/slot1-20270105-141502.json",
     false,
     false},
    {"save_refused", {}, "pantrix save 7", "[Pantrix] Set7 has no name, save skipped", true, true},
    {"save_not_answered_by_a_refill", {}, "pantrix save 7", Result(7), false, false},
    {"rename_refused",
     {},
     "pantrix rename 7 " + std::string(40, 'n'),
     "[Pantrix] Name longer than 39 bytes, rename skipped",
     true,
     true},
    {"rename_not_answered_by_a_save_refusal",
     {},
     "pantrix rename 7 Kit",
     "[Pantrix] Set7 has no name, save skipped",
     false,
     false},
    {"copy_stopped",
     {},
     "pantrix copy 5 9",
     "[Pantrix] Setout 9 changed by the game during the copy, copy stopped, memory is back as it "
     "was",
     true,
     true},
    {"restore_answered",
     {},
     "pantrix restore 7",
     "[Pantrix] Restored Set7 [Kit] from PantrixBackups/slot1-20270105-141502.json",
     true,
     true},
    {"undo_of_a_change",
     {},
     "pantrix undo",
     "[Pantrix] Undo: back to before the save to Set7 [Kit]",
     true,
     false},
    {"undo_of_a_change_refused",
     {},
     "pantrix undo",
     "[Pantrix] Undo refused: Set7 changed since the save",
     true,
     false},
    {"refill_not_answered_by_a_preview",
     {},
     "pantrix refill",
     "[Pantrix] Preview Set3 done: storage has enough; a refill would be refused here: too far "
     "away from supply point",
     false,
     false},
    // A refill on arriving at a camp answers no command, whether it landed or not.
    {"refill_not_answered_by_an_arrival_skipped",
     {},
     "pantrix refill",
     "[Pantrix] Arrived at camp: Player not in a playable stage, refill skipped",
     false,
     false},
    {"set_not_answered_by_an_arrival_refill",
     {},
     "pantrix set 5",
     "[Pantrix] Arrived at camp: Pantrix form Set5 [Hunting]",
     false,
     false},
};

// Only carries the row to the test. The plain TESTs below share the suite name but not this class:
// they derive from testing::Test. That works because the instantiated suite is registered under
// its prefix, as Reports/PacingTest, so GoogleTest does not see two fixture classes in one suite.
class PacingTest : public testing::TestWithParam<PacingCase> {};

// Puts the row's command on the wire with a second one waiting behind it, feeds one report, and
// then compares the verdict with what the pacer really does on the following Next.
TEST_P(PacingTest, ReleasesTheNextCommandOnlyOnAnAnswerNoKeyCouldGive) {
    const PacingCase& c = GetParam();
    // The limit of 8 plays no part here, since both commands have origin 0, and typed commands are
    // not counted against it.
    CommandPacer pacer(8);
    for (const std::string& report : c.before) {
        // Nothing is in flight yet, so these verdicts are not looked at. What matters is that such
        // an earlier report must not change how the later one is judged: Result(5) before "pantrix
        // set 5" still leaves the next Result(5) an answer.
        pacer.OnReport(report);
    }
    // Origin 0 marks a command as typed.
    pacer.Add({c.wire, 0});
    // The command waiting behind shows whether the way is free. It also guards a subtle case: in
    // "save_not_answered_by_a_refill" the report is Result(7), which would fit this command, yet
    // the row expects no answer, because a command that has not gone out cannot have been
    // answered.
    pacer.Add({"pantrix set 7", 0});
    ASSERT_EQ(pacer.Next()->wire, c.wire);
    EXPECT_FALSE(pacer.Next());  // one at a time

    // A single report has to settle the matter; the time-out is not used in this test.
    const CommandPacer::Verdict verdict = pacer.OnReport(c.report);
    EXPECT_EQ(verdict.answers.has_value(), c.answers);
    EXPECT_EQ(verdict.released, c.released);
    // The flag and the queue must agree. A pacer that reported a release but kept holding the next
    // command, or let it go without saying so, would pass the line above and fail here.
    EXPECT_EQ(pacer.Next().has_value(), c.released);
}

// No name generator is given, so tests are numbered by row, from 0: number 4 is
// "set_of_a_setout_a_key_refilled_lately". A row put in the middle shifts the numbers after it, so
// go by the printed row name rather than by the number.
INSTANTIATE_TEST_SUITE_P(Reports, PacingTest, testing::ValuesIn(kPacingCases));

// Before its first report the plug-in is still loading and takes nothing: one command waits on the
// wire, the rest are held in the order they came.
struct FirstReportCase {
    const char* name;
    // Added in this order before any report arrives. The second member is the origin: 0 for typed,
    // 7 in the rows where the command comes from send.
    std::vector<QueuedCommand> queued;
    std::optional<std::string> onWire;  // what goes out before the first report
    std::string report;                 // the first report of the connection
    // The text of the command answered, not just a yes or no, since several are queued and the
    // verdict must name the one on the wire.
    std::optional<std::string> answers;
    bool released;
    // Empty where the report does not release: the command on the wire then still blocks the rest,
    // although the plug-in has started.
    std::optional<std::string> next;  // what goes out after it
};

void PrintTo(const FirstReportCase& c, std::ostream* os) {
    *os << c.name;
}

// In each row the command queued first is the one that goes out, whatever its origin. The rows
// differ in what the first report proves. With list, default and reload queued, the list's closing
// line answers and releases, so default follows and reload keeps waiting. With "pantrix set 5" on
// the wire, Result(3) starts the connection but answers nothing, so "pantrix set 6" stays held.
const FirstReportCase kFirstReportCases[] = {
    {"typed_commands_wait_in_order",
     {{"pantrix list", 0}, {"pantrix default", 0}, {"pantrix reload", 0}},
     "pantrix list",
     "[Pantrix] 2 setouts, current Set5",
     "pantrix list",
     true,
     "pantrix default"},
    {"typed_reload_first",
     {{"pantrix reload", 0}, {"pantrix set 2", 0}},
     "pantrix reload",
     "[Pantrix] [Console] Reoload Plugin",
     "pantrix reload",
     true,
     "pantrix set 2"},
    {"one_from_send_waits_on_the_wire",
     {{"pantrix reload", 7}, {"pantrix default", 0}},
     "pantrix reload",
     "[Pantrix] [Console] Reoload Plugin",
     "pantrix reload",
     true,
     "pantrix default"},
    {"typed_and_from_send_in_the_order_they_came",
     {{"pantrix preview 6", 0}, {"pantrix set 5", 7}},
     "pantrix preview 6",
     "[Pantrix] Preview Set6 done: storage has enough; a refill is allowed here",
     "pantrix preview 6",
     true,
     "pantrix set 5"},
    // A key's refill of the same setout as the command, or the command's: the time-out tells.
    {"a_set_answered_first",
     {{"pantrix set 6", 0}, {"pantrix set 5", 7}},
     "pantrix set 6",
     Result(6),
     "pantrix set 6",
     false,
     std::nullopt},
    {"from_send_and_the_first_report_a_keys",
     {{"pantrix set 5", 7}, {"pantrix set 6", 0}},
     "pantrix set 5",
     "[Pantrix] setout is empty",
     "pantrix set 5",
     false,
     std::nullopt},
    // End pressed as the main loop starts: the command on the wire is now under normal pacing.
    {"first_report_is_a_keys",
     {{"pantrix set 5", 0}, {"pantrix set 6", 0}},
     "pantrix set 5",
     Result(3),
     std::nullopt,
     false,
     std::nullopt},
    {"first_report_a_key_could_give",
     {{"pantrix refill", 0}, {"pantrix set 6", 0}},
     "pantrix refill",
     Result(3),
     "pantrix refill",
     false,
     std::nullopt},
};

class FirstReportTest : public testing::TestWithParam<FirstReportCase> {};

// Follows a connection from before its first report until just after it, checking that the first
// report starts the pacer and is also judged as a possible answer, both in one OnReport call.
TEST_P(FirstReportTest, OneCommandWaitsOnTheWireUntilThePlugInHasReported) {
    const FirstReportCase& c = GetParam();
    CommandPacer pacer(8);
    for (const QueuedCommand& command : c.queued) {
        pacer.Add(command);
    }
    // Goes out although the plug-in has not reported. Waiting for a report first could hold every
    // command for as long as nobody presses a key.
    const std::optional<QueuedCommand> first = pacer.Next();
    ASSERT_EQ(first.has_value(), c.onWire.has_value());
    if (first) {
        EXPECT_EQ(first->wire, *c.onWire);
    }
    EXPECT_FALSE(pacer.Next());  // the rest are held, however long the plug-in takes
    // Handing out a command does not count as a start; only a report does.
    EXPECT_FALSE(pacer.Started());

    const CommandPacer::Verdict verdict = pacer.OnReport(c.report);
    // The verdict marks the moment of starting and is true for one report, while Started keeps the
    // state afterwards.
    EXPECT_TRUE(verdict.started);
    EXPECT_TRUE(pacer.Started());
    ASSERT_EQ(verdict.answers.has_value(), c.answers.has_value());
    // Both sides may be empty at this point; the size check above has passed then and there is no
    // text to compare.
    if (verdict.answers) {
        EXPECT_EQ(verdict.answers->wire, *c.answers);
    }
    EXPECT_EQ(verdict.released, c.released);
    const std::optional<QueuedCommand> next = pacer.Next();
    ASSERT_EQ(next.has_value(), c.next.has_value());
    if (next) {
        EXPECT_EQ(next->wire, *c.next);
    }
    // Has to come last: the repeated report is judged against whatever is on the wire by now, so
    // feeding it earlier could disturb the checks on Next.
    EXPECT_FALSE(pacer.OnReport(c.report).started);  // only the first one starts
}

INSTANTIATE_TEST_SUITE_P(Commands, FirstReportTest, testing::ValuesIn(kFirstReportCases));

// Nothing was reported, so nothing can have been taken: TakeAll returns the command on the wire as
// well, ahead of those still held. Order is kept across origins, here 0, 4 and 0.
TEST(PacingTest, APlugInThatLeavesBeforeItsFirstReportCarriedOutNothing) {
    CommandPacer pacer(8);
    pacer.Add({"pantrix set 5", 0});
    pacer.Add({"pantrix undo", 4});
    pacer.Add({"pantrix default", 0});
    ASSERT_EQ(pacer.Next()->wire, "pantrix set 5");
    // Also empties the pacer and forgets the command in flight. Otherwise Next would stay blocked
    // below, and the new connection would inherit commands of the old one.
    const std::deque<QueuedCommand> unsent = pacer.TakeAll();
    ASSERT_EQ(unsent.size(), 3U);
    EXPECT_EQ(unsent[0].wire, "pantrix set 5");  // on the wire, never taken
    EXPECT_EQ(unsent[1].wire, "pantrix undo");
    EXPECT_EQ(unsent[2].wire, "pantrix default");

    // The next connection starts over: its plug-in has not reported either.
    pacer.Add({"pantrix set 1", 2});
    pacer.Add({"pantrix set 2", 0});
    EXPECT_FALSE(pacer.Started());
    EXPECT_EQ(pacer.Next()->wire, "pantrix set 1");
    EXPECT_FALSE(pacer.Next());
}

// The counterpart of the test above. Once a report has come, the plug-in takes commands, so the
// one on the wire may have been carried out and is not returned; a caller that sent the returned
// ones again could otherwise run it twice.
TEST(PacingTest, APlugInThatLeavesAfterReportingKeepsWhatItTook) {
    CommandPacer pacer(8);
    // Comes before any command is added, so it starts the pacer without answering anything.
    pacer.OnReport("[Pantrix] setout is empty");
    pacer.Add({"pantrix set 5", 0});
    pacer.Add({"pantrix default", 0});
    ASSERT_EQ(pacer.Next()->wire, "pantrix set 5");
    const std::deque<QueuedCommand> unsent = pacer.TakeAll();
    ASSERT_EQ(unsent.size(), 1U);
    EXPECT_EQ(unsent[0].wire, "pantrix default");
    // TakeAll resets this even though a report had been seen, since the next plug-in has to prove
    // itself again.
    EXPECT_FALSE(pacer.Started());
}

TEST(PacingTest, TheTimeOutReleasesAndALateAnswerIsStillShownAsTheCommands) {
    CommandPacer pacer(8);
    pacer.OnReport("[Pantrix] setout is empty");  // the plug-in takes commands
    pacer.Add({"pantrix refill", 0});
    pacer.Add({"pantrix list", 3});
    ASSERT_TRUE(pacer.Next());
    // The pacer keeps no clock that the test has to move: the caller tells it that time is up and
    // gets back the command given up on.
    EXPECT_EQ(pacer.TimedOut()->wire, "pantrix refill");
    ASSERT_EQ(pacer.Next()->wire, "pantrix list");
    // A refill's line does not fit the list now in flight, so it goes to the refill that timed
    // out. The pacer must therefore remember that command after releasing it.
    const CommandPacer::Verdict late = pacer.OnReport(Result(2));
    ASSERT_TRUE(late.answers);
    EXPECT_EQ(late.answers->wire, "pantrix refill");
    // The list is still unanswered; releasing here would put two commands on the wire.
    EXPECT_FALSE(late.released);
    const CommandPacer::Verdict answer = pacer.OnReport("[Pantrix] 1 setout, current Set2");
    // The origin given to Add comes back with the answer, so a reply can be matched to whoever
    // asked.
    EXPECT_EQ(answer.answers->origin, 3U);
    EXPECT_TRUE(answer.released);
}

// The page reads the preview again by itself every few seconds: only the reports that surely are
// that preview's answer are kept out of the terminal, never a key's report arriving meanwhile.
TEST(PacingTest, OnlyTheAnswerOfAQuietRefreshIsQuiet) {
    struct Step {
        const char* report;
        // Expected only in the run where the command is a refresh; in the other run every report
        // must be shown.
        bool quietWhenRefresh;
    };
    // The steps share one pacer and build on each other, so their order matters. The lines for
    // Set2 are quiet until "Preview Set2 done" closes the refresh, and the same item line after it
    // is shown. Lines between them that name another setout or come from a refill are shown
    // without ending the refresh.
    const Step kSteps[] = {
        {"[Pantrix] Preview Set2 [Kit]: item 7 2 -> 5 (storage 40 -> 37)", true},
        {"[Pantrix] Pantrix form Set2 [Kit]", false},  // End refilled meanwhile
        {"[Pantrix] Arrived at camp: Pantrix form Set5 [Hunting]", false},
        {"[Pantrix] Preview Set3 [Other]: item 7 2 -> 5 (storage 40 -> 37)", false},
        {"[Pantrix] Preview Set2 continued: item 11 3 -> 0 (storage 0 -> 1: 2 dropped)", true},
        {"[Pantrix] Preview Set2 done: storage has enough; a refill is allowed here", true},
        // The refresh is over: the same lines again are another's.
        {"[Pantrix] Preview Set2 [Kit]: item 7 2 -> 5 (storage 40 -> 37)", false},
        {"[Pantrix] Preview Set2 done: storage has enough; a refill is allowed here", false},
    };
    // Plays the same steps twice, so that the refresh mark alone makes the difference.
    for (const bool refresh : {false, true}) {
        SCOPED_TRACE(refresh ? "a refresh" : "a preview the player asked for");
        // A fresh pacer for each run, because the first one has already seen its preview close.
        CommandPacer pacer(8);
        pacer.OnReport("[Pantrix] 0 setouts, current Set0");  // the plug-in takes commands
        // Wire and origin are equal in both runs; only the third member, the refresh mark,
        // changes.
        pacer.Add({"pantrix preview 2", kFaceOrigin | 1, refresh});
        ASSERT_TRUE(pacer.Next());
        for (const Step& step : kSteps) {
            SCOPED_TRACE(step.report);
            // For the first step this expects true in a refresh and false for a preview the player
            // asked for. The traces name run and report, as this one line checks all sixteen
            // combinations.
            EXPECT_EQ(pacer.OnReport(step.report).quiet, refresh && step.quietWhenRefresh);
        }
    }
    // A refresh released by the time-out: its late closing line is still its own.
    CommandPacer pacer(8);
    pacer.OnReport("[Pantrix] 0 setouts, current Set0");
    pacer.Add({"pantrix preview 2", kFaceOrigin | 1, true});
    ASSERT_TRUE(pacer.Next());
    ASSERT_TRUE(pacer.TimedOut());
    // Names the same setout as the refresh but is a refill's line, so it must be shown even while
    // the late answer is still awaited.
    EXPECT_FALSE(pacer.OnReport("[Pantrix] Pantrix form Set2 [Kit]").quiet);
    EXPECT_TRUE(
        pacer.OnReport("[Pantrix] Preview Set2 done: storage has enough; a refill is allowed here")
            .quiet);
}

// Nothing is sent until the last line, so the counts can be followed. With a limit of 2, "set 1"
// makes one, the five typed refills add none, and "set 2" makes two: full. Dropping origin 1
// leaves one, so there is room again.
TEST(PacingTest, BoundsWhatOtherProgramsQueueAndDropsTheCommandsOfThoseGone) {
    CommandPacer pacer(2);
    pacer.OnReport("[Pantrix] setout is empty");  // the plug-in takes commands
    pacer.Add({"pantrix set 1", 1});
    for (int typed = 0; typed < 5; ++typed) {
        pacer.Add({"pantrix refill", 0});  // typed commands take no place of other programs
    }
    EXPECT_FALSE(pacer.Full());
    pacer.Add({"pantrix set 2", 2});
    EXPECT_TRUE(pacer.Full());
    // The result says whether anything was removed, so the second call for the same origin gives
    // false.
    EXPECT_TRUE(pacer.DropFrom(1));
    EXPECT_FALSE(pacer.DropFrom(1));
    EXPECT_FALSE(pacer.Full());
    // "pantrix set 1" stood at the front and is gone; the first typed refill has moved up, and the
    // drop has left typed commands alone.
    EXPECT_EQ(pacer.Next()->wire, "pantrix refill");
}

}  // namespace
}  // namespace pantrix::tool
