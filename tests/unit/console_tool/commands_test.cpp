/*
 * Typed lines go through InterpretCommand, which must turn each into an action and a text: the
 * bytes to send, or the reason for refusing. One table drives two tests, the first comparing the
 * result row by row, the second checking limits that hold for whatever is sent. Two more tests
 * look at how a refusal quotes typed text and at what the help names. Each call stands alone, so
 * rows can be added in any order, and a new Send row is held to the limits as well.
 */
#include "base/commands.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pantrix::tool {
namespace {

using Action = Command::Action;

// One typed line and what must come of it.
struct CommandCase {
    const char* name;
    // A std::string rather than a C string, because one row has a NUL in the middle.
    std::string line;
    // Help, Quit and Nothing carry no text, so their rows leave the last member empty and the test
    // expects exactly that.
    Action action;
    std::string sent;  // for Send: the exact bytes; for Refuse: a part of the reason
};

// Shows the row's name on a failure; the line itself can hold escape bytes and a NUL.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

// Short forms are rebuilt: "copy 07 +9" becomes "pantrix copy 7 9", with numbers from 0 to 79 and
// names up to 39 bytes. The full form keeps its inner blanks and loses only the line end and the
// capitals of the keyword. A line end is dropped, but a control character inside is refused.
// Length is judged before blanks are trimmed, so "set 5" with kMaxCommandBytes blanks is too long.
// In the full form, a word that merely starts with "set" has its number checked too: "pantrix
// settings 80" is refused. The NUL row gives its length, 8, or the string would end at the NUL.
const CommandCase kCommandCases[] = {
    // Short forms.
    {"set", "set 5", Action::Send, "pantrix set 5"},
    {"set_lowest", "set 0", Action::Send, "pantrix set 0"},
    {"set_highest", "set 79", Action::Send, "pantrix set 79"},
    {"set_leading_zero", "set 007", Action::Send, "pantrix set 7"},
    {"set_plus", "set +5", Action::Send, "pantrix set 5"},
    {"set_capitalised", "Set 5", Action::Send, "pantrix set 5"},
    {"set_windows_line_end", "set 5\r\n", Action::Send, "pantrix set 5"},
    {"set_blanks_around", "  set   12  ", Action::Send, "pantrix set 12"},
    {"default", "default", Action::Send, "pantrix default"},
    {"reload", "reload", Action::Send, "pantrix reload"},
    {"refill", "refill", Action::Send, "pantrix refill"},
    {"undo", "UNDO", Action::Send, "pantrix undo"},
    {"list", "list", Action::Send, "pantrix list"},
    {"preview_of_the_current_setout", "Preview", Action::Send, "pantrix preview"},
    {"preview_of_a_number", "preview 02", Action::Send, "pantrix preview 2"},
    {"save_named", "save 7 Kit", Action::Send, "pantrix save 7 Kit"},
    {"save_unnamed", "SAVE 07", Action::Send, "pantrix save 7"},
    {"save_blanks_inside_kept", "save 7  Hunting  kit \r\n", Action::Send,
     "pantrix save 7 Hunting  kit"},
    {"rename", "rename 7 Hunting kit", Action::Send, "pantrix rename 7 Hunting kit"},
    {"rename_39_bytes", "rename 7 " + std::string(39, 'n'), Action::Send,
     "pantrix rename 7 " + std::string(39, 'n')},
    {"copy", "copy 07 +9", Action::Send, "pantrix copy 7 9"},
    {"restore", "restore 7", Action::Send, "pantrix restore 7"},
    {"rename_40_bytes", "rename 7 " + std::string(40, 'n'), Action::Refuse, "at most 39 bytes"},
    {"rename_without_name", "rename 7", Action::Refuse, "needs a name"},
    {"save_80", "save 80 Kit", Action::Refuse, "does not exist"},
    {"save_without_number", "save", Action::Refuse, "setout number"},
    {"copy_one_number", "copy 7", Action::Refuse, "two setout numbers"},
    {"copy_to_80", "copy 7 80", Action::Refuse, "does not exist"},
    {"restore_two_numbers", "restore 7 8", Action::Refuse, "one number"},
    {"rename_with_a_tab", "rename 7 a\tb", Action::Refuse, "control characters"},
    {"full_rename_without_name", "pantrix rename 7", Action::Refuse, "rename needs"},
    {"help", "help", Action::Help, ""},
    {"camp_here", "camp here", Action::Send, "pantrix camp here"},
    {"camp_forget_any_case", "Camp FORGET", Action::Send, "pantrix camp forget"},
    {"where", "where", Action::Send, "pantrix where"},
    {"quit", "quit", Action::Quit, ""},
    {"exit", "exit\n", Action::Quit, ""},
    {"empty", "", Action::Nothing, ""},
    {"blank_line", "   \r\n", Action::Nothing, ""},
    // Refused here, before the plug-in sees them.
    {"set_80", "set 80", Action::Refuse, "does not exist"},
    {"set_minus_1", "set -1", Action::Refuse, "does not exist"},
    {"set_twelve_digits", "set 999999999999", Action::Refuse, "does not exist"},
    {"set_forty_digits", "set 9999999999999999999999999999999999999999", Action::Refuse,
     "does not exist"},
    {"set_letters", "set abc", Action::Refuse, "setout number"},
    {"set_trailing_letters", "set 5x", Action::Refuse, "setout number"},
    {"set_without_number", "set", Action::Refuse, "setout number"},
    {"set_two_numbers", "set 5 6", Action::Refuse, "one number"},
    {"default_extra_word", "default now", Action::Refuse, "no more words"},
    {"list_extra_word", "list all", Action::Refuse, "no more words"},
    {"preview_80", "preview 80", Action::Refuse, "does not exist"},
    {"preview_letters", "preview traps", Action::Refuse, "preview needs a setout number"},
    {"preview_two_numbers", "preview 1 2", Action::Refuse, "one number"},
    {"camp_alone", "camp", Action::Refuse, "camp needs here or forget"},
    {"camp_elsewhere", "camp there", Action::Refuse, "camp needs here or forget"},
    {"camp_here_and_more", "camp here now", Action::Refuse, "no more words"},
    {"where_and_more", "where am I", Action::Refuse, "no more words"},
    {"unknown_word", "sett 5", Action::Refuse, "unknown command"},
    {"unknown_prefix_of_keyword", "pant set 5", Action::Refuse, "unknown command"},
    {"escape_sequence", "set 5\x1b[2J", Action::Refuse, "control characters"},
    {"tab_inside", "set\t5", Action::Refuse, "control characters"},
    {"nul_inside", std::string("set 5\0 6", 8), Action::Refuse, "control characters"},
    {"too_long", "set 5" + std::string(kMaxCommandBytes, ' '), Action::Refuse, "too long"},
    // The full form goes as typed, after the same checks.
    {"full_set", "pantrix set 5", Action::Send, "pantrix set 5"},
    {"full_set_line_end", "pantrix set 5\n", Action::Send, "pantrix set 5"},
    {"full_blank_runs_kept", "pantrix  set   5", Action::Send, "pantrix  set   5"},
    {"full_other_word", "pantrix go", Action::Send, "pantrix go"},
    {"full_prefix_word", "pantrix defaultx", Action::Send, "pantrix defaultx"},
    {"full_keyword_capitalised", "Pantrix reload", Action::Send, "pantrix reload"},
    {"full_set_80", "pantrix set 80", Action::Refuse, "does not exist"},
    {"full_setx_80", "pantrix settings 80", Action::Refuse, "does not exist"},
    {"full_set_letters", "pantrix set abc", Action::Refuse, "setout number"},
    {"full_set_without_number", "pantrix set", Action::Refuse, "setout number"},
    {"full_keyword_alone", "pantrix", Action::Refuse, "needs a command"},
    {"full_preview", "pantrix preview", Action::Send, "pantrix preview"},
    {"full_preview_number", "pantrix preview 5", Action::Send, "pantrix preview 5"},
    {"full_preview_80", "pantrix preview 80", Action::Refuse, "does not exist"},
    {"full_camp_here", "pantrix camp here", Action::Send, "pantrix camp here"},
    {"full_where", "pantrix where", Action::Send, "pantrix where"},
    {"full_camp_alone", "pantrix camp", Action::Refuse, "camp needs here or forget"},
};

// Shares its name with the plain TESTs below; the prefix Lines keeps the instantiated suite apart
// from theirs.
class CommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandTest, Interprets) {
    const CommandCase& c = GetParam();
    const Command command = InterpretCommand(c.line);
    // Prints the text on a mismatch: when a line is refused unexpectedly, that is the reason.
    EXPECT_EQ(command.action, c.action) << command.text;
    if (c.action == Action::Refuse) {
        // Only a part of the reason is compared, so the wording around it can change without
        // touching the table.
        EXPECT_NE(command.text.find(c.sent), std::string::npos) << command.text;
    } else {
        // Compared whole, since a single extra blank or a leftover line end would change what is
        // sent.
        EXPECT_EQ(command.text, c.sent);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandTest, testing::ValuesIn(kCommandCases));

// What goes to the plug-in must fit its receive buffer and never carry a line end or NUL that
// would split or cut the command there.
TEST(CommandTest, SentBytesFitThePlugInsReceive) {
    // Goes through the whole table again, so the limits need no rows of their own.
    for (const CommandCase& c : kCommandCases) {
        const Command command = InterpretCommand(c.line);
        // Refusals and local actions such as help and quit have no bytes for the plug-in.
        if (command.action != Action::Send) {
            continue;
        }
        EXPECT_LE(command.text.size(), 1023U) << c.name;
        // The keyword takes 7 bytes, so 9 leaves a blank and at least one byte of a command:
        // "pantrix" alone would fail here.
        EXPECT_GE(command.text.size(), 9U) << c.name;
        EXPECT_TRUE(command.text.starts_with("pantrix")) << c.name;
        // The length 3 is needed: built from the literal alone, the string would stop before the
        // NUL and search only for the line ends.
        EXPECT_EQ(command.text.find_first_of(std::string("\r\n\0", 3)), std::string::npos)
            << c.name;
    }
}

// A refusal repeats what was typed, and a raw escape byte in it would make a terminal obey what
// follows instead of showing it.
TEST(CommandTest, RefusalShowsTypedTextEscaped) {
    const Command command = InterpretCommand("set \x1b]0;x\x07");
    EXPECT_EQ(command.action, Action::Refuse);
    EXPECT_EQ(command.text.find('\x1b'), std::string::npos);
    // The byte must appear in readable form, as \x1B with a capital B, not simply be left out.
    EXPECT_NE(command.text.find("\\x1B"), std::string::npos);
}

TEST(CommandTest, HelpNamesEveryShortForm) {
    const std::string help = HelpText();
    // These are matched as exact text, placeholders and brackets included, so rewording the help
    // means changing this list too. The word exit is accepted like quit, but the help is not
    // required to name it.
    for (const char* word : {"set N", "default", "refill", "undo", "reload", "list", "preview N",
                             "save N [name]", "rename N name", "copy N M", "restore N", "camp here",
                             "camp forget", "where", "help", "quit"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace pantrix::tool
