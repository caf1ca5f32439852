// The command grammar: one receive's bytes in, one command out.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "plugin/console_commands.h"

namespace pantrix {

// Stands in namespace pantrix because GoogleTest finds PrintTo by argument-dependent lookup, in
// the namespace of the printed type. Setout and target are both printed whatever the kind, so a
// copy from 7 to 9 ends in "7 9"; a name follows in brackets if named is set, which keeps an
// unnamed save apart from a named one in a failure message.
void PrintTo(const ConsoleCommand& command, std::ostream* out) {
    static const char* const kNames[] = {"none",   "default", "set",     "reload",
                                         "undo",   "list",    "preview", "save",
                                         "rename", "copy",    "restore", "invalid"};
    *out << kNames[static_cast<int>(command.kind)] << ' ' << command.setout << ' ' << command.target
         << (command.named ? " [" + command.name + "]" : std::string());
}

}  // namespace pantrix

namespace {

using pantrix::ConsoleCommand;
using pantrix::ConsoleCommandKind;

// What a number too long for 32 bits reads as: 123456789012 gives kMax and -999999999999 gives
// kMin. Wrapping round instead could turn a long number into a usable setout.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Case names as ctest shows them.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& test) {
    // GoogleTest accepts letters, digits and underscores here and wants the names unique within
    // one instantiation, so a new case needs a name of that form.
    return test.param.name;
}

// One row of the grammar table: the bytes as received, and the whole command they must read as.
struct GrammarCase {
    const char* name;
    // A std::string and not a char pointer, because some cases hold zero bytes and their length
    // must survive up to the parser.
    std::string received;
    ConsoleCommand expected;
};

// Prints the name alone; the received bytes can be 1024 long or binary and would swamp the test
// output.
void PrintTo(const GrammarCase& c, std::ostream* out) {
    *out << c.name;
}

// The result for input that is ignored. It differs from kInvalid: running an empty command does
// nothing, while running an invalid one writes a line and refills the current setout, so the cases
// must keep the two apart.
const ConsoleCommand kNone{};
const ConsoleCommand kDefault{ConsoleCommandKind::Default, 0};
const ConsoleCommand kReload{ConsoleCommandKind::Reload, 0};
const ConsoleCommand kInvalid{ConsoleCommandKind::Invalid, 0};
const ConsoleCommand kUndo{ConsoleCommandKind::Undo, 0};
const ConsoleCommand kList{ConsoleCommandKind::List, 0};
// The true tells a preview without a number from "preview 0": both carry setout 0, but this one
// means whichever setout is current when the command runs.
const ConsoleCommand kPreviewCurrent{ConsoleCommandKind::Preview, 0, true};
// The number is stored unchecked. Set(80) and Set(-1) are correct parser results, since the range
// is tested when the command runs and not when it is read.
ConsoleCommand Set(std::int32_t n) {
    return {ConsoleCommandKind::Set, n};
}
ConsoleCommand Preview(std::int32_t n) {
    return {ConsoleCommandKind::Preview, n};
}

// Builds 1024 bytes without a zero and without an ASCII character, so the parser meets neither an
// early end nor a keyword.
std::string Garbage1024() {
    std::string bytes(1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // i % 0x7F runs from 0 to 126, so the bytes run from 0x80 to 0xFE and then start again;
        // byte 127 is 0x80 once more.
        bytes[i] = static_cast<char>(0x80 + i % 0x7F);
    }
    return bytes;
}

// Pads start with fill up to size bytes, for input that has no zero and no line end before its
// last byte. A start longer than size would be cut, as resize also shortens.
std::string KeywordThenFill(const std::string& start, std::size_t size, char fill) {
    std::string bytes = start;
    bytes.resize(size, fill);
    return bytes;
}

class Grammar : public testing::TestWithParam<GrammarCase> {};

// Compares the whole command, so a stray name, target or number fails a case even when the kind is
// right.
TEST_P(Grammar, ReadsTheCommandOfOneReceive) {
    EXPECT_EQ(pantrix::ParseConsoleCommand(GetParam().received), GetParam().expected);
}

// Builds the expected command for save, rename and restore. Leaving the name out gives an unnamed
// command, so Change(kSave, 7) stands for "pantrix save 7", where the parser found no name.
ConsoleCommand Change(ConsoleCommandKind kind, std::int32_t setout, std::string name = {}) {
    ConsoleCommand command{kind, setout};
    // Has to come before the move below, after which the content of name can no longer be relied
    // on.
    command.named = !name.empty();
    command.name = std::move(name);
    return command;
}
// The source goes into setout, the field the other commands use for their number, and the
// destination into target. Neither is checked, so "copy -1 80" is expected back as it was typed.
ConsoleCommand Copy(std::int32_t from, std::int32_t to) {
    ConsoleCommand command{ConsoleCommandKind::Copy, from};
    command.target = to;
    return command;
}
constexpr auto kSave = ConsoleCommandKind::Save;
constexpr auto kRename = ConsoleCommandKind::Rename;
constexpr auto kRestore = ConsoleCommandKind::Restore;

// The setout changes: numbers read as "set" reads them, a name as the rest of the line (blanks
// inside kept, blanks around and the line end dropped); the plug-in checks the name's length and
// bytes itself, so the reader passes them on as they are.
INSTANTIATE_TEST_SUITE_P(
    SetoutChanges, Grammar,
    testing::Values(
        GrammarCase{"save_named", "pantrix save 7 Kit", Change(kSave, 7, "Kit")},
        GrammarCase{"save_unnamed", "pantrix save 7", Change(kSave, 7)},
        GrammarCase{"save_unnamed_crlf", "pantrix save 7\r\n", Change(kSave, 7)},
        GrammarCase{"save_named_crlf", "pantrix save 7 Kit\r\n", Change(kSave, 7, "Kit")},
        GrammarCase{"save_blanks_inside_kept", "pantrix save 7   Hunting  kit   ",
                    Change(kSave, 7, "Hunting  kit")},
        GrammarCase{"save_line_ends_the_name", "pantrix save 7 Kit\npantrix reload",
                    Change(kSave, 7, "Kit")},
        GrammarCase{"save_tab_kept_for_the_plug_in", "pantrix save 7 a\tb",
                    Change(kSave, 7, "a\tb")},
        GrammarCase{"save_40_bytes_kept_for_the_plug_in", "pantrix save 7 " + std::string(40, 'n'),
                    Change(kSave, 7, std::string(40, 'n'))},
        GrammarCase{"save_80_kept", "pantrix save 80 Kit", Change(kSave, 80, "Kit")},
        GrammarCase{"save_without_number", "pantrix save", kNone},
        GrammarCase{"saves_longer_word", "pantrix saveas 3 Kit", Change(kSave, 3, "Kit")},
        GrammarCase{"save_capital", "pantrix Save 3", kInvalid},
        GrammarCase{"rename", "pantrix rename 7 Hunting", Change(kRename, 7, "Hunting")},
        GrammarCase{"rename_utf8", "pantrix rename 7 J\xC3\xA4ger",
                    Change(kRename, 7, "J\xC3\xA4ger")},
        GrammarCase{"rename_without_name", "pantrix rename 7", kNone},
        GrammarCase{"rename_blank_name", "pantrix rename 7    \r\n", kNone},
        GrammarCase{"rename_without_number", "pantrix rename", kNone},
        GrammarCase{"copy", "pantrix copy 7 9", Copy(7, 9)},
        GrammarCase{"copy_crlf_and_more", "pantrix copy 7 9\r\n", Copy(7, 9)},
        GrammarCase{"copy_one_number", "pantrix copy 7", kNone},
        GrammarCase{"copy_beyond_range_kept", "pantrix copy -1 80", Copy(-1, 80)},
        GrammarCase{"restore", "pantrix restore 7", Change(kRestore, 7)},
        GrammarCase{"restore_more_words_ignored", "pantrix restore 7 Kit", Change(kRestore, 7)},
        GrammarCase{"restore_without_number", "pantrix restore", kNone},
        GrammarCase{"reload_is_no_restore", "pantrix reload 7", kReload}),
    CaseName<GrammarCase>);

// Blanks alone separate words. In "pantrix\tset 5" the first word is "pantrix\tset" and the second
// is "5", which matches nothing and is invalid; in "pantrix \nset 5" the second word begins with
// the line feed. Before a number a tab is skipped, as atoi does, so "set \t42" gives 42. A zero
// byte ends the input: "set 1", zero, "9" reads as 1, not 19. Strings with a zero inside carry an
// explicit length, 15 in that case, because the constructor from a plain literal would stop at the
// zero and the case would no longer test it.
INSTANTIATE_TEST_SUITE_P(
    Console, Grammar,
    testing::Values(
        // Setout numbers, read as atoi reads them and clamped to 32 bits.
        GrammarCase{"set_5", "pantrix set 5", Set(5)},
        GrammarCase{"set_79", "pantrix set 79", Set(79)},
        GrammarCase{"set_80", "pantrix set 80", Set(80)},
        GrammarCase{"set_minus_1", "pantrix set -1", Set(-1)},
        GrammarCase{"set_plus_sign", "pantrix set +7", Set(7)},
        GrammarCase{"set_twelve_digits", "pantrix set 123456789012", Set(kMax)},
        GrammarCase{"set_int_max", "pantrix set 2147483647", Set(kMax)},
        GrammarCase{"set_just_past_int_max", "pantrix set 2147483648", Set(kMax)},
        GrammarCase{"set_int_min", "pantrix set -2147483648", Set(kMin)},
        GrammarCase{"set_twelve_digits_negative", "pantrix set -999999999999", Set(kMin)},
        GrammarCase{"set_hundred_digits", "pantrix set " + std::string(100, '9'), Set(kMax)},
        GrammarCase{"set_letters", "pantrix set abc", Set(0)},
        GrammarCase{"set_sign_only", "pantrix set -", Set(0)},
        GrammarCase{"set_digits_then_letters", "pantrix set 12ab", Set(12)},
        GrammarCase{"set_5_line_feed", "pantrix set 5\n", Set(5)},
        GrammarCase{"set_5_crlf", "pantrix set 5\r\n", Set(5)},
        GrammarCase{"set_tab_before_number", "pantrix set \t42", Set(42)},
        GrammarCase{"set_extra_words", "pantrix set 3 9 reload", Set(3)},
        GrammarCase{"set_run_of_blanks", "pantrix    set     6", Set(6)},
        GrammarCase{"set_prefix_word", "pantrix setout 4", Set(4)},
        GrammarCase{"set_then_reload_one_receive", "pantrix set 5\npantrix reload\n", Set(5)},
        GrammarCase{"set_then_reload_no_separator", "pantrix set 5pantrix reload", Set(5)},
        // Word 2 by prefix, in the order default, set, reload, undo, list, preview.
        GrammarCase{"default", "pantrix default", kDefault},
        GrammarCase{"default_line_feed", "pantrix default\n", kDefault},
        GrammarCase{"default_longer_word", "pantrix defaults 9", kDefault},
        GrammarCase{"reload", "pantrix reload", kReload},
        GrammarCase{"undo", "pantrix undo", kUndo},
        GrammarCase{"undo_longer_word_and_more", "pantrix undone 3\r\n", kUndo},
        GrammarCase{"undo_capital", "pantrix Undo", kInvalid},
        GrammarCase{"und_is_no_undo", "pantrix und", kInvalid},
        GrammarCase{"reload_crlf", "pantrix reload\r\n", kReload},
        GrammarCase{"list", "pantrix list", kList},
        GrammarCase{"list_line_feed_and_more", "pantrix list\n7", kList},
        GrammarCase{"list_capital", "pantrix List", kInvalid},
        GrammarCase{"preview_number", "pantrix preview 2", Preview(2)},
        GrammarCase{"preview_number_crlf", "pantrix preview 12\r\n", Preview(12)},
        GrammarCase{"preview_out_of_range_kept", "pantrix preview -1", Preview(-1)},
        GrammarCase{"preview_letters_read_as_0", "pantrix preview abc", Preview(0)},
        GrammarCase{"preview_alone_is_the_current_setout", "pantrix preview", kPreviewCurrent},
        GrammarCase{"preview_line_feed_is_the_current_setout", "pantrix preview\n",
                    kPreviewCurrent},
        GrammarCase{"preview_then_blanks_is_the_current_setout", "pantrix preview   ",
                    kPreviewCurrent},
        GrammarCase{"previe_is_no_preview", "pantrix previe 2", kInvalid},
        // Camps: never a refill, whatever follows "camp".
        GrammarCase{"camp_here", "pantrix camp here", {ConsoleCommandKind::CampHere, 0}},
        GrammarCase{
            "camp_here_line_end", "pantrix camp here\r\n", {ConsoleCommandKind::CampHere, 0}},
        GrammarCase{"camp_forget", "pantrix camp forget", {ConsoleCommandKind::CampForget, 0}},
        GrammarCase{"camp_alone_is_nothing", "pantrix camp", kNone},
        GrammarCase{"camp_line_end_is_nothing", "pantrix camp\n", kNone},
        GrammarCase{"camp_other_word_is_nothing", "pantrix camp there", kNone},
        GrammarCase{"camp_capital_here_is_nothing", "pantrix camp Here", kNone},
        GrammarCase{"where", "pantrix where", {ConsoleCommandKind::Where, 0}},
        GrammarCase{"where_line_end", "pantrix where\n", {ConsoleCommandKind::Where, 0}},
        GrammarCase{"capital_word_2", "pantrix Set 5", kInvalid},
        GrammarCase{"capital_reload", "pantrix Reload", kInvalid},
        GrammarCase{"nine_bytes_keyword_blank_letter", "pantrix x", kInvalid},
        GrammarCase{"tab_belongs_to_word_2", "pantrix\tset 5", kInvalid},
        GrammarCase{"line_feed_before_word_2", "pantrix \nset 5", kInvalid},
        GrammarCase{"word_1_begins_with_keyword", "pantrixfoo set 8", Set(8)},
        GrammarCase{"word_1_keyword_and_more_no_word_2", "pantrixfoo", kNone},
        GrammarCase{"binary_word_2", std::string("pantrix \x01\xff\x7f", 11), kInvalid},
        // Not a command: ignored without a message.
        GrammarCase{"empty", "", kNone}, GrammarCase{"keyword_alone", "pantrix", kNone},
        GrammarCase{"keyword_blank_8_bytes", "pantrix ", kNone},
        GrammarCase{"keyword_blanks_only", "pantrix     ", kNone},
        GrammarCase{"set_without_word_3", "pantrix set", kNone},
        GrammarCase{"set_then_blanks_only", "pantrix set    ", kNone},
        GrammarCase{"capital_keyword", "Pantrix set 5", kNone},
        GrammarCase{"leading_blank", " pantrix set 5", kNone},
        GrammarCase{"short_form_without_keyword", "set 5", kNone},
        GrammarCase{"zero_inside_keyword", std::string("pant\0rix set 5", 14), kNone},
        GrammarCase{"zero_cuts_to_8_bytes", std::string("pantrix \0set 5", 14), kNone},
        GrammarCase{"zero_cuts_the_number",
                    std::string("pantrix set 1\0"
                                "9",
                                15),
                    Set(1)},
        GrammarCase{"zero_first", std::string("\0pantrix set 5", 14), kNone},
        GrammarCase{"garbage_1024_bytes", Garbage1024(), kNone},
        GrammarCase{"keyword_1024_bytes_no_zero", KeywordThenFill("pantrix set 9 ", 1024, 'x'),
                    Set(9)},
        GrammarCase{"number_runs_to_the_end", KeywordThenFill("pantrix set ", 1024, '7'),
                    Set(kMax)},
        GrammarCase{"blanks_to_the_end", KeywordThenFill("pantrix", 1024, ' '), kNone}),
    CaseName<GrammarCase>);

}  // namespace
