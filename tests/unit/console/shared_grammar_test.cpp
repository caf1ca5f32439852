// Whatever a player types, the console waits for the answer of what the plug-in's own dispatch
// then carries out: each line goes through the console's reading to the wire, through the
// plug-in's reading and dispatch (recorded by the stand-ins), and the console must take the
// report of exactly that for the answer, and no report of anything else.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/commands.h"
#include "config/last_setout.h"
#include "config/settings.h"
#include "console/command_parser.h"
#include "console_fakes.h"
#include "fake_socket.h"
#include "link/command_pacing.h"
#include "plugin/console_commands.h"
#include "recording_loader.h"

namespace pantrix::tool {
namespace {

// The two differ so that a recorded event tells which one was used: "refill 7" comes from the
// current setout, "refill 3" from the default.
constexpr std::int32_t kCurrent = 7;
constexpr std::int32_t kDefault = 3;

struct GrammarCase {
    const char* name;
    // The line as the player enters it, before the console turns it into the text to send.
    std::string typed;
    // What the plug-in's dispatch does with the bytes the console sends; empty when the console
    // refuses the line and sends nothing.
    std::vector<std::string> carriedOut;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const GrammarCase& c, std::ostream* os) {
    *os << c.name;
}

// The full forms begin with "pantrix", the short ones leave it out, and both must end in the same
// events. The refused numbers sit at edges: 80 is one past the last setout, 2147483648 is one past
// the largest int32, and 4294967301 is 2^32 + 5, which would turn into a valid 5 if it were cut to
// 32 bits. A name of 39 bytes is taken and one of 40 is refused.
const GrammarCase kGrammarCases[] = {
    {"full_thirteen_digits", "pantrix set 0000000000005", {"save 5", "refill 5"}},
    {"full_many_leading_zeros",
     "pantrix set 000000000000000000000000079",
     {"save 79", "refill 79"}},
    {"full_plus", "pantrix set +5", {"save 5", "refill 5"}},
    {"full_minus_zero", "pantrix set -0", {"save 0", "refill 0"}},
    {"full_zeros_only", "pantrix set 0000000000000", {"save 0", "refill 0"}},
    {"full_blank_runs", "pantrix    set      7", {"save 7", "refill 7"}},
    {"full_longer_verb", "pantrix settle 6", {"save 6", "refill 6"}},
    {"full_more_words", "pantrix set 5 6", {"save 5", "refill 5"}},
    {"full_line_end", "pantrix set 12\r\n", {"save 12", "refill 12"}},
    {"short_thirteen_digits", "set 0000000000005", {"save 5", "refill 5"}},
    {"short_plus_zeros", "set +0079", {"save 79", "refill 79"}},
    {"short_minus_zero", "set -0", {"save 0", "refill 0"}},
    {"short_blanks", "   set    3   ", {"save 3", "refill 3"}},
    {"default", "default", {"save 3", "refill 3"}},
    {"refill", "refill", {"refill 7"}},
    {"undo", "undo", {"undo"}},
    {"undo_full_with_line_end", "pantrix undo\n", {"undo"}},
    {"reload", "reload", {"load configuration"}},
    {"list", "list", {"list"}},
    {"preview_numbered", "preview 2", {"preview 2"}},
    {"preview_current", "preview", {"preview 7"}},
    {"preview_plus_zeros", "preview +02", {"preview 2"}},
    {"full_letters_after_digits", "pantrix set 5x", {}},
    {"full_letters_before_digits", "pantrix set x5", {}},
    {"full_two_signs", "pantrix set +-5", {}},
    {"full_negative", "pantrix set -5", {}},
    {"full_long_number", "pantrix set 99999999999999999999", {}},
    {"full_wraps_to_5_as_unsigned", "pantrix set 4294967301", {}},
    {"full_beyond_range", "pantrix set 80", {}},
    {"short_letters_after_digits", "set 5abc", {}},
    {"short_long_number", "set 2147483648", {}},
    {"short_sign_alone", "set +", {}},
    {"preview_beyond_range", "preview 80", {}},
    // The setout changes; a name is the rest of the line, blanks inside kept.
    {"save_named", "save 7 Kit", {"edit save 7 [Kit]"}},
    {"save_unnamed", "Save 7", {"edit save 7"}},
    {"save_blanks_inside", "save 07   Hunting  kit  ", {"edit save 7 [Hunting  kit]"}},
    {"save_full_form", "pantrix save 7 Kit\r\n", {"edit save 7 [Kit]"}},
    {"rename", "rename 7 Hunting", {"edit rename 7 [Hunting]"}},
    {"rename_39_bytes",
     "rename 7 " + std::string(39, 'n'),
     {"edit rename 7 [" + std::string(39, 'n') + "]"}},
    {"rename_40_bytes", "rename 7 " + std::string(40, 'n'), {}},
    {"rename_without_name", "rename 7", {}},
    {"rename_full_without_name", "pantrix rename 7", {}},
    {"copy", "copy 7 +9", {"edit copy 7 9"}},
    {"copy_one_number", "copy 7", {}},
    {"copy_beyond_range", "copy 7 80", {}},
    {"copy_three_numbers", "copy 7 8 9", {}},
    {"restore", "restore 7", {"edit restore 7"}},
    {"restore_two_numbers", "restore 7 8", {}},
    {"save_beyond_range", "save 80 Kit", {}},
    {"save_letters", "save x Kit", {}},
    {"save_without_number", "save", {}},
};

// The report that answers one recorded action, as the plug-in writes it.
std::string Answer(const std::string& action) {
    // The number is whatever follows the prefix of seven characters: "refill 79" gives "Set79".
    if (action.starts_with("refill ")) {
        return "[Pantrix] Pantrix form Set" + action.substr(7) + " [Kit]";
    }
    if (action.starts_with("preview ")) {
        return "[Pantrix] Preview Set" + action.substr(8) +
               " done: storage has enough; a refill is allowed here";
    }
    if (action == "undo") {
        return "[Pantrix] Undo: back to before the refill from Set3 [Kit]";
    }
    if (action == "list") {
        return "[Pantrix] 2 setouts, current Set7";
    }
    if (action == "load configuration") {
        return "[Pantrix] [Console] Reoload Plugin";
    }
    // Takes a single digit, so "edit save 7 [Kit]" gives "Set7". That is enough while the edit
    // cases that are carried out use setouts below 10; a case with setout 12 would be reported as
    // Set1.
    if (action.starts_with("edit save ")) {
        return "[Pantrix] Saved carried items as Set" + action.substr(10, 1) + " [Kit]";
    }
    if (action.starts_with("edit rename ")) {
        return "[Pantrix] Renamed Set" + action.substr(12, 1) + " [Kit] to [Hunting]";
    }
    // The numbers are fixed, so this fits only the table's copy from 7 to 9.
    if (action.starts_with("edit copy ")) {
        return "[Pantrix] Copied Set7 [Kit] to Set9";
    }
    if (action.starts_with("edit restore ")) {
        return "[Pantrix] Restored Set" + action.substr(13, 1) +
               " [Kit] from PantrixBackups/slot1-20270105-141502.json";
    }
    return {};  // "save N" reports nothing
}

class SharedGrammarTest : public testing::TestWithParam<GrammarCase> {
  protected:
    void SetUp() override {
        testing_loader::Reset();
        console_fakes::Reset();
        fake_socket::Reset();
        // Must follow console_fakes::Reset(), which puts the current setout back to 0 and the
        // settings back to their defaults.
        g_currentSetout = kCurrent;
        g_settings.DefaultSetout = kDefault;
    }
};

// The typed line passes InterpretCommand, and its text then takes two ways: ParseConsoleCommand
// and RunConsoleCommand show what the plug-in does, while ReadWireCommand gives what the console
// expects. CouldAnswer has to bring the two together, so a change to one reading of the grammar
// without the other fails here.
TEST_P(SharedGrammarTest, TheConsoleWaitsForTheAnswerOfWhatThePlugInCarriesOut) {
    const GrammarCase& c = GetParam();
    const Command command = InterpretCommand(c.typed);
    // A refused line has no wire text to follow, so the case ends once the refusal is seen.
    if (c.carriedOut.empty()) {
        EXPECT_EQ(command.action, Command::Action::Refuse) << command.text;
        return;
    }
    // Fatal on purpose: without a command to send, the dispatch below would run on text that is
    // not meant for the wire.
    ASSERT_EQ(command.action, Command::Action::Send) << command.text;

    RunConsoleCommand(ParseConsoleCommand(command.text));
    ASSERT_EQ(console_fakes::Events(), c.carriedOut);

    const WireCommand expected = ReadWireCommand(command.text);
    // The last event is the one that is reported. For "pantrix set 5" the events are "save 5" and
    // "refill 5", and only the refill has an answer; the save gives an empty string.
    const std::string answer = Answer(c.carriedOut.back());
    EXPECT_TRUE(CouldAnswer(expected, answer)) << answer;
    // Nothing the plug-in did not do answers the command.
    for (const std::string& other :
         {std::string("refill 1"), std::string("refill 60"), std::string("preview 1"),
          std::string("preview 60"), std::string("undo"), std::string("list"),
          std::string("load configuration")}) {
        const std::string report = Answer(other);
        // Four letters are enough to tell the kinds apart: "refi", "prev", "undo", "list" and
        // "load". The setout changes begin with "edit", which matches none of the others, so no
        // report in this list may answer them.
        const bool sameKind = other.substr(0, 4) == c.carriedOut.back().substr(0, 4);
        // The setout of "default", "refill" and "preview" alone is the plug-in's to choose.
        const bool anySetout =
            sameKind && (expected.kind == ConsoleCommandKind::Default ||
                         expected.kind == ConsoleCommandKind::Invalid || expected.current);
        // For "pantrix set 5" the report of "refill 1" must not count, while for "default" it
        // must, since the console cannot know the setout. The second half covers the command's own
        // report, such as "undo" for "undo". Setout 60 catches a comparison by prefix: for
        // "pantrix settle 6" a report about Set60 is not the answer.
        EXPECT_EQ(CouldAnswer(expected, report), anySetout || Answer(c.carriedOut.back()) == report)
            << report;
    }
}

INSTANTIATE_TEST_SUITE_P(TypedForms, SharedGrammarTest, testing::ValuesIn(kGrammarCases),
                         [](const testing::TestParamInfo<GrammarCase>& test) {
                             // The case name becomes part of the test name, so it has to be unique
                             // in the table and hold only letters, digits and underscores.
                             return std::string(test.param.name);
                         });

}  // namespace
}  // namespace pantrix::tool
