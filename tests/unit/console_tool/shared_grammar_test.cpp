// Odd ways of writing "set": whatever the console sends, the answer it waits for is the one of the
// setout the plug-in's own reader picks from the bytes that arrive.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "command_pacing.h"
#include "commands.h"
#include "console/command_parser.h"

namespace pantrix::tool {
namespace {

// One typed line with the setout that both the console and the plug-in's parser must arrive at.
struct GrammarCase {
    const char* name;
    std::string typed;
    std::optional<std::int32_t> setout;  // the setout carried out; none when refused
};

void PrintTo(const GrammarCase& c, std::ostream* os) {
    *os << c.name;
}

// Rows named full already carry the "pantrix" word and rows named short leave it out. Signs and
// leading zeros are accepted as long as the value lies from 0 to 79, so "-0" is 0 and "+0079" is
// 79. 4294967301 is 2^32 + 5 and would turn into 5 if it were cut to 32 bits; 2147483648 is one
// more than the largest std::int32_t. Both have to be refused. "settle" shows that a longer word
// beginning with "set" still counts as the verb.
const GrammarCase kGrammarCases[] = {
    {"full_thirteen_digits", "pantrix set 0000000000005", 5},
    {"full_many_leading_zeros", "pantrix set 000000000000000000000000079", 79},
    {"full_plus", "pantrix set +5", 5},
    {"full_minus_zero", "pantrix set -0", 0},
    {"full_zeros_only", "pantrix set 0000000000000", 0},
    {"full_blank_runs", "pantrix    set      7", 7},
    {"full_longer_verb", "pantrix settle 6", 6},
    {"full_more_words", "pantrix set 5 6", 5},
    {"full_line_end", "pantrix set 12\r\n", 12},
    {"short_thirteen_digits", "set 0000000000005", 5},
    {"short_plus_zeros", "set +0079", 79},
    {"short_minus_zero", "set -0", 0},
    {"short_blanks", "   set    3   ", 3},
    {"full_letters_after_digits", "pantrix set 5x", std::nullopt},
    {"full_letters_before_digits", "pantrix set x5", std::nullopt},
    {"full_two_signs", "pantrix set +-5", std::nullopt},
    {"full_negative", "pantrix set -5", std::nullopt},
    {"full_long_number", "pantrix set 99999999999999999999", std::nullopt},
    {"full_wraps_to_5_as_unsigned", "pantrix set 4294967301", std::nullopt},
    {"full_beyond_range", "pantrix set 80", std::nullopt},
    {"short_letters_after_digits", "set 5abc", std::nullopt},
    {"short_long_number", "set 2147483648", std::nullopt},
    {"short_sign_alone", "set +", std::nullopt},
};

class SharedGrammarTest : public testing::TestWithParam<GrammarCase> {};

TEST_P(SharedGrammarTest, TheConsoleWaitsForTheSetoutThePlugInCarriesOut) {
    const GrammarCase& c = GetParam();
    const Command command = InterpretCommand(c.typed);
    // A refused line has no command to send, so there is nothing to parse and the test ends here.
    if (!c.setout) {
        EXPECT_EQ(command.action, Command::Action::Refuse) << command.text;
        return;
    }
    ASSERT_EQ(command.action, Command::Action::Send) << command.text;
    // The plug-in's parser gets the text the console would send, not what was typed, so a change
    // made by InterpretCommand is covered too.
    const ConsoleCommand carriedOut = ParseConsoleCommand(command.text);
    EXPECT_EQ(carriedOut, (ConsoleCommand{ConsoleCommandKind::Set, *c.setout}));
    // The console's own reading of the same text. If the two readers disagreed, the console would
    // wait for the answer of a setout that was not the one carried out.
    const WireCommand expected = ReadWireCommand(command.text);
    EXPECT_EQ(expected, carriedOut);
    const auto result = [](std::int32_t setout) {
        return "[Pantrix] Pantrix form Set" + std::to_string(setout) + " [Kit]";
    };
    EXPECT_TRUE(CouldAnswer(expected, result(*c.setout)));
    // The answer for another setout has to be turned down, otherwise a CouldAnswer that accepts
    // everything would pass. The other number is 0, or 1 when the expected setout is itself 0.
    EXPECT_FALSE(CouldAnswer(expected, result(*c.setout == 0 ? 1 : 0)));
}

INSTANTIATE_TEST_SUITE_P(SetForms, SharedGrammarTest, testing::ValuesIn(kGrammarCases));

}  // namespace
}  // namespace pantrix::tool
