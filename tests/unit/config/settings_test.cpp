/*
 * Checks how the text of Pantrix-config.json becomes a Settings value: which members are taken,
 * which fall back to their default, and which log lines say so. A table case is written with
 * PutFile, read with ReadSettings and compared as text through Show, and its log lines are matched
 * against those testing_loader recorded. The reload tests go through LoadConfigurationFrom and
 * look at g_settings, because there the state left by an earlier load matters. The last table
 * holds ReadConsoleReconnect against the full read of the same file. The fixture resets the
 * folder, g_settings and the recorded lines before each test, so the cases can run in any order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config/reconnect_setting.h"
#include "config/settings.h"
#include "plugins_folder.h"
#include "recording_loader.h"

namespace {

using pantrix::Settings;
using testing::AllOf;
using testing::EndsWith;
using testing::Matcher;
using testing::StartsWith;

// Both sides of a comparison go through this text, so a mismatch shows every value beside its
// name. The tests compare nothing else of a Settings, apart from the direct look at
// ConsoleReconnect further down: a new setting that is not added here can go wrong without failing
// a case. Booleans appear as 0 or 1.
std::string Show(const Settings& s) {
    return "NoStock=" + std::to_string(s.NoStock) + " LimitRange=" + std::to_string(s.LimitRange) +
           " Range=" + std::to_string(s.Range) + " KeyPantrix=" + std::to_string(s.KeyPantrix) +
           " KeyPantrixDefault=" + std::to_string(s.KeyPantrixDefault) +
           " DefaultSetout=" + std::to_string(s.DefaultSetout) +
           " KeyPantrixUndo=" + std::to_string(s.KeyPantrixUndo) +
           " ConsoleReconnect=" + std::to_string(s.ConsoleReconnect) +
           " KeysAnyWindow=" + std::to_string(s.KeysAnyWindow) +
           " AutoRefill=" + std::to_string(s.AutoRefill) + " Sound=" + std::to_string(s.Sound);
}

// Starts from the defaults, so a case spells out just the values that differ from them. The
// parameter is a plain function pointer, which a lambda converts to only when it captures nothing.
Settings With(void (*change)(Settings&)) {
    Settings settings;
    change(settings);
    return settings;
}

// What a file with no usable member must give. The expected log lines quote several of these
// values, such as 500 for Range, 35 for KeyPantrix and 36 for KeyPantrixDefault, so changing a
// default means changing those texts and the reload tests too.
const Settings kDefaults;

// The return converts the text into a matcher for exactly that text, so whole lines and looser
// patterns can stand in one list.
Matcher<std::string> Line(const std::string& text) {
    return text;
}

// Accepts 0x20 to 0x7E, so tabs and line breaks fail as well. Bytes from 0x80 up fail whether char
// is signed, where they are negative and below the space, or unsigned, where they are above '~'.
// The BinaryGarbage case depends on this; its 12 bytes are passed with their length, because the
// third is zero and would end a plain C string.
bool IsPrintableAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// The library's parse error, whatever its wording, inside the fixed frame.
Matcher<std::string> ParseErrorLine() {
    // The position and the reason between the two ends stay open. The number 1e400, beyond the
    // range of a double, costs the whole file as well, but its case has a matcher of its own that
    // asks for the number in the line and not for a position.
    return AllOf(StartsWith("[Pantrix] Pantrix-config.json: parse error at line "),
                 EndsWith(", using defaults"));
}

// One file content with the values and the log it must give. The name becomes part of the test's
// name, so it has to be unique in the table and made of letters, digits or underscores.
struct SettingsCase {
    const char* name;
    // No value means that the file does not exist, which is different from an empty one: NoFile
    // gives the defaults silently, EmptyFile gives them with a parse error line.
    std::optional<std::string> file;
    Settings expected;
    // The complete log of the read, in order. An empty list demands that nothing is logged.
    std::vector<Matcher<std::string>> lines;
};

// GoogleTest finds this by its argument type and prints the case's name in place of a dump of the
// struct's bytes.
void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.name;
}

// PluginsFolderTest already derives from testing::Test, so the parameter comes from
// WithParamInterface. TestWithParam would bring in a second Test base.
class SettingsFile : public PluginsFolderTest, public testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFile, GivesTheseValuesAndLines) {
    PutFile("Pantrix-config.json", GetParam().file);
    EXPECT_EQ(Show(pantrix::ReadSettings(plugins_)), Show(GetParam().expected));
    // Compares the number and order of the lines too, so one extra message fails the case.
    EXPECT_THAT(testing_loader::Texts(), testing::ElementsAreArray(GetParam().lines));
}

// The start shared by the lines about this file. Some cases write it out in full, so a change of
// wording has to be made in both places.
const char* const kProblem = "[Pantrix] Pantrix-config.json: ";

// Lines come in the reader's order, not the file's: IntKeysOfEveryWrongType puts Range last in the
// file and expects its line first. The large numbers catch a silent cut to 32 bits. 4294967297 is
// 2^32 + 1 and would become 1; 4294967299 would become 3, a valid setout, so the 32-bit check has
// to come before the check for 0 to 79. That second check sees the value without its fraction,
// which is why 79.9 passes as 79 and 80 is refused.
INSTANTIATE_TEST_SUITE_P(
    Content, SettingsFile,
    testing::Values(
        SettingsCase{"NoFile", std::nullopt, kDefaults, {}},
        SettingsCase{"EmptyObject", "{}", kDefaults, {}},
        SettingsCase{"AllSix",
                     R"({"NoStock": true, "LimitRange": false, "Range": 1000,
                         "KeyPantrix": 112, "KeyPantrixDefault": 113, "DefaultSetout": 79})",
                     Settings{true, false, 1000, 112, 113, 79},
                     {}},
        SettingsCase{"UndoKey",
                     R"({"KeyPantrixUndo": 8.5})",
                     With([](Settings& s) { s.KeyPantrixUndo = 8; }),
                     {}},
        SettingsCase{"UndoKeyNotANumber",
                     R"({"KeyPantrixUndo": "Backspace"})",
                     kDefaults,
                     {Line(std::string(kProblem) +
                           "KeyPantrixUndo is a string, not a number, using the default 0")}},
        SettingsCase{"FractionTruncated",
                     R"({"Range": 750.9})",
                     With([](Settings& s) { s.Range = 750; }),
                     {}},
        SettingsCase{"NegativeFractionTowardZero",
                     R"({"Range": -2.5})",
                     With([](Settings& s) { s.Range = -2; }),
                     {}},
        SettingsCase{"KeyCaseMatters", R"({"range": 750, "RANGE": 750})", kDefaults, {}},
        SettingsCase{"OtherMembersIgnored",
                     R"({"Comment": "mine", "Nested": {"Range": 1}, "NoStock": true})",
                     With([](Settings& s) { s.NoStock = true; }),
                     {}},
        SettingsCase{"BooleansAsIntegers",
                     R"({"Range": true, "KeyPantrix": false})",
                     With([](Settings& s) {
                         // A boolean is taken where a number is expected, as 1 or 0. The reverse
                         // does not hold: BoolKeyNumber has NoStock as 1, and that is refused with
                         // a line.
                         s.Range = 1;
                         // The default is 35, so a 0 here shows that false was read as a number
                         // and not passed over.
                         s.KeyPantrix = 0;
                     }),
                     {}},
        SettingsCase{"TrailingTextNotRead",
                     "{\"Range\": 600} this is not JSON {",
                     With([](Settings& s) { s.Range = 600; }),
                     {std::string(kProblem) + "text after the closing brace is not read"}},
        SettingsCase{"SecondValueNotRead",
                     R"({"Range": 600}{"Range": 700})",
                     With([](Settings& s) { s.Range = 600; }),
                     {std::string(kProblem) + "text after the closing brace is not read"}},
        SettingsCase{"Utf8ByteOrderMark",
                     "\xEF\xBB\xBF{\"Range\": 600}",
                     With([](Settings& s) { s.Range = 600; }),
                     {}},
        SettingsCase{"Int32Limits",
                     R"({"Range": 2147483647, "KeyPantrix": -2147483648,
                                        "KeyPantrixDefault": 2147483647.9})",
                     With([](Settings& s) {
                         // The ends of the 32-bit signed range are still accepted; 2147483648.0
                         // and -2147483649, one step outside, are refused in cases further down.
                         s.Range = 2147483647;
                         // 2147483648 does not fit a 32-bit int, so the literal has a wider type;
                         // once negated, the value fits the member again.
                         s.KeyPantrix = -2147483648;
                         // The file says 2147483647.9, which is above the largest 32-bit value
                         // until its fraction is dropped. It is accepted, so the range check must
                         // allow for the truncation.
                         s.KeyPantrixDefault = 2147483647;
                     }),
                     {}},
        SettingsCase{"DefaultSetoutEdges",
                     R"({"DefaultSetout": 79.9})",
                     With([](Settings& s) { s.DefaultSetout = 79; }),
                     {}},

        // Whole file unusable: all defaults, one line.
        SettingsCase{"EmptyFile", "", kDefaults, {ParseErrorLine()}},
        SettingsCase{"OnlyWhiteSpace", " \r\n\t", kDefaults, {ParseErrorLine()}},
        SettingsCase{"CutShort", R"({"NoStock": true, "Range": )", kDefaults, {ParseErrorLine()}},
        SettingsCase{"NotJson", "Range = 700", kDefaults, {ParseErrorLine()}},
        // The byte the parser stopped at is quoted as text, so the log stays plain ASCII.
        SettingsCase{"BinaryGarbage",
                     std::string("\xFF\xFE\x00 not json", 12),
                     kDefaults,
                     {AllOf(ParseErrorLine(), testing::HasSubstr("'<0xFF>'"),
                            testing::Truly(IsPrintableAscii))}},
        SettingsCase{"NumberTooLargeForTheParser",
                     R"({"Range": 1e400})",
                     kDefaults,
                     {AllOf(StartsWith(kProblem), testing::HasSubstr("1e400"),
                            EndsWith(", using defaults"))}},
        SettingsCase{"TopLevelArray",
                     R"([{"Range": 700}])",
                     kDefaults,
                     {Line("[Pantrix] Pantrix-config.json: the top level is an array, not an "
                           "object, using defaults")}},
        SettingsCase{"TopLevelNumber",
                     "700",
                     kDefaults,
                     {Line("[Pantrix] Pantrix-config.json: the top level is the number 700, not "
                           "an object, using defaults")}},
        SettingsCase{"TopLevelString",
                     R"("Range")",
                     kDefaults,
                     {Line("[Pantrix] Pantrix-config.json: the top level is a string, not an "
                           "object, using defaults")}},

        // One key unusable: that key's default, one line each, the other keys still read.
        SettingsCase{"BoolKeyNumber",
                     R"({"NoStock": 1, "Range": 800})",
                     With([](Settings& s) { s.Range = 800; }),
                     {Line("[Pantrix] Pantrix-config.json: NoStock is the number 1, not true or "
                           "false, using the default false")}},
        SettingsCase{"BoolKeyString",
                     R"({"LimitRange": "false"})",
                     kDefaults,
                     {Line("[Pantrix] Pantrix-config.json: LimitRange is a string, not true or "
                           "false, using the default true")}},
        SettingsCase{"ConsoleReconnectOn",
                     R"({"ConsoleReconnect": true})",
                     With([](Settings& s) { s.ConsoleReconnect = true; }),
                     {}},
        SettingsCase{"KeysAnyWindowAutoRefillSoundOn",
                     R"({"KeysAnyWindow": true, "AutoRefill": true, "Sound": true})",
                     With([](Settings& s) { s.KeysAnyWindow = s.AutoRefill = s.Sound = true; }),
                     {}},
        SettingsCase{"AutoRefillString",
                     R"({"AutoRefill": "yes", "Sound": 0})",
                     kDefaults,
                     {Line("[Pantrix] Pantrix-config.json: AutoRefill is a string, not true or "
                           "false, using the default false"),
                      Line("[Pantrix] Pantrix-config.json: Sound is the number 0, not true or "
                           "false, using the default false")}},
        SettingsCase{"ConsoleReconnectNumber",
                     R"({"ConsoleReconnect": 1})",
                     kDefaults,
                     {Line("[Pantrix] Pantrix-config.json: ConsoleReconnect is the number 1, not "
                           "true or false, using the default false")}},
        SettingsCase{"BoolKeyNull",
                     R"({"LimitRange": null})",
                     kDefaults,
                     {Line("[Pantrix] Pantrix-config.json: LimitRange is null, not true or "
                           "false, using the default true")}},
        SettingsCase{"IntKeyString",
                     R"({"Range": "750"})",
                     kDefaults,
                     {Line("[Pantrix] Pantrix-config.json: Range is a string, not a number, "
                           "using the default 500")}},
        SettingsCase{"IntKeysOfEveryWrongType",
                     R"({"KeyPantrix": null, "KeyPantrixDefault": [36], "Range": {},
                         "NoStock": true})",
                     With([](Settings& s) { s.NoStock = true; }),
                     {Line("[Pantrix] Pantrix-config.json: Range is an object, not a number, "
                           "using the default 500"),
                      Line("[Pantrix] Pantrix-config.json: KeyPantrix is null, not a number, "
                           "using the default 35"),
                      Line("[Pantrix] Pantrix-config.json: KeyPantrixDefault is an array, not a "
                           "number, using the default 36")}},
        SettingsCase{"WouldWrapToOne",
                     R"({"Range": 4294967297})",
                     kDefaults,
                     {Line("[Pantrix] Pantrix-config.json: Range is the number 4294967297, "
                           "outside the 32-bit signed range, using the default 500")}},
        SettingsCase{"BelowInt32",
                     R"({"KeyPantrix": -2147483649})",
                     kDefaults,
                     {Line("[Pantrix] Pantrix-config.json: KeyPantrix is the number "
                           "-2147483649, outside the 32-bit signed range, using the default 35")}},
        SettingsCase{"FractionAboveInt32",
                     R"({"Range": 2147483648.0})",
                     kDefaults,
                     {Line("[Pantrix] Pantrix-config.json: Range is the number 2147483648.0, "
                           "outside the 32-bit signed range, using the default 500")}},
        SettingsCase{"UnsignedAboveInt64",
                     R"({"Range": 18446744073709551615})",
                     kDefaults,
                     {Line("[Pantrix] Pantrix-config.json: Range is the number "
                           "18446744073709551615, outside the 32-bit signed range, using the "
                           "default 500")}},
        SettingsCase{"DefaultSetout80",
                     R"({"DefaultSetout": 80})",
                     kDefaults,
                     {Line("[Pantrix] Pantrix-config.json: DefaultSetout is 80, not a setout "
                           "from 0 to 79, using the default 0")}},
        SettingsCase{"DefaultSetoutNegative",
                     R"({"DefaultSetout": -1, "Range": 9})",
                     With([](Settings& s) { s.Range = 9; }),
                     {Line("[Pantrix] Pantrix-config.json: DefaultSetout is -1, not a setout "
                           "from 0 to 79, using the default 0")}},
        SettingsCase{"DefaultSetoutWrapping",
                     R"({"DefaultSetout": 4294967299})",
                     kDefaults,
                     {Line("[Pantrix] Pantrix-config.json: DefaultSetout is the number "
                           "4294967299, outside the 32-bit signed range, using the default 0")}},
        SettingsCase{"DefaultSetoutString",
                     R"({"DefaultSetout": "3"})",
                     kDefaults,
                     {Line("[Pantrix] Pantrix-config.json: DefaultSetout is a string, not a "
                           "number, using the default 0")}}),
    [](const testing::TestParamInfo<SettingsCase>& p) { return p.param.name; });

// Each load replaces the whole record, so nothing of an earlier file survives a change.
class SettingsReload : public PluginsFolderTest {};

// Three loads in a row, each from a file that says less than the one before. A loader that wrote
// just the members it found into g_settings would pass the first check and fail the second.
TEST_F(SettingsReload, RemovedKeyAndDeletedFileGoBackToDefaults) {
    PutFile("Pantrix-config.json", R"({"LimitRange": false, "Range": 900, "DefaultSetout": 5})");
    pantrix::LoadConfigurationFrom(plugins_);
    // The values are given by position: NoStock, LimitRange, Range, KeyPantrix, KeyPantrixDefault,
    // DefaultSetout. Members after these keep their defaults. Moving a member in Settings would
    // change what such lists mean.
    EXPECT_EQ(Show(pantrix::g_settings), Show(Settings{false, false, 900, 35, 36, 5}));

    // Range and DefaultSetout are gone from the file, so they must return from 900 to 500 and from
    // 5 to 0, while LimitRange stays false.
    PutFile("Pantrix-config.json", R"({"LimitRange": false})");
    pantrix::LoadConfigurationFrom(plugins_);
    EXPECT_EQ(Show(pantrix::g_settings), Show(Settings{false, false, 500, 35, 36, 0}));

    // With the file removed, LimitRange goes back to true as well. A deleted supply point list
    // behaves differently: there the loaded points stay.
    PutFile("Pantrix-config.json", std::nullopt);
    pantrix::LoadConfigurationFrom(plugins_);
    EXPECT_EQ(Show(pantrix::g_settings), Show(kDefaults));
}

// The second text breaks off after the name KeyPantrix. NoStock stands complete before the break
// and still must not count, so neither the earlier load nor the readable part of the new file
// shows in the result.
TEST_F(SettingsReload, UnusableFileReplacesEarlierValuesWithDefaults) {
    PutFile("Pantrix-config.json", R"({"NoStock": true, "KeyPantrix": 112})");
    pantrix::LoadConfigurationFrom(plugins_);
    PutFile("Pantrix-config.json", R"({"NoStock": true, "KeyPantrix": )");
    pantrix::LoadConfigurationFrom(plugins_);
    EXPECT_EQ(Show(pantrix::g_settings), Show(kDefaults));
}

// The returned settings are dropped on purpose, since just the folder matters here: reading with
// no file present must not write one holding the defaults.
TEST_F(SettingsReload, ReadingCreatesNoFile) {
    pantrix::ReadSettings(plugins_);
    EXPECT_TRUE(std::filesystem::is_empty(plugins_));
}

// The worker's early look at ConsoleReconnect agrees with the full read and never logs.
struct EarlyCase {
    const char* name;
    std::optional<std::string> file;
    // The value expected from both readers, so a case cannot describe a difference between them.
    bool reconnect;
};

void PrintTo(const EarlyCase& c, std::ostream* out) {
    *out << c.name;
}

class EarlyReconnect : public PluginsFolderTest, public testing::WithParamInterface<EarlyCase> {};

// The early read runs first and the log is checked straight after it. The full read has to wait
// until then, because it does log for some of these files: in the Number case it reports that 1 is
// not true or false.
TEST_P(EarlyReconnect, ReadsTheSettingQuietly) {
    PutFile("Pantrix-config.json", GetParam().file);
    EXPECT_EQ(pantrix::ReadConsoleReconnect(plugins_), GetParam().reconnect);
    EXPECT_THAT(testing_loader::Texts(), testing::IsEmpty());
    testing_loader::ClearLines();
    EXPECT_EQ(pantrix::ReadSettings(plugins_).ConsoleReconnect, GetParam().reconnect);
}

// A file that is missing, unusable or has the wrong type gives false in both readers, while text
// after the closing brace does not undo a true before it. In TopLevelArray the member sits in an
// object inside an array, where neither reader looks for it.
INSTANTIATE_TEST_SUITE_P(
    Content, EarlyReconnect,
    testing::Values(EarlyCase{"NoFile", std::nullopt, false},
                    EarlyCase{"On", R"({"ConsoleReconnect": true})", true},
                    EarlyCase{"Off", R"({"ConsoleReconnect": false, "Range": 9})", false},
                    EarlyCase{"OnWithTrailingText", R"({"ConsoleReconnect": true} x)", true},
                    EarlyCase{"Number", R"({"ConsoleReconnect": 1})", false},
                    EarlyCase{"NotJson", "ConsoleReconnect = true", false},
                    EarlyCase{"TopLevelArray", R"([{"ConsoleReconnect": true}])", false}),
    [](const testing::TestParamInfo<EarlyCase>& test) { return std::string(test.param.name); });

}  // namespace
