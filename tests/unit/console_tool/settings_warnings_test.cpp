// The values "check" warns about: read by the plug-in as written, but almost surely mistakes.
#include "check/settings_warnings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "recording_loader.h"

namespace pantrix::tool {
namespace {

// One settings text and the warnings it must bring. The member "file" holds the JSON itself, not a
// path, and an empty list of warnings means that the settings must pass without a word.
struct WarningCase {
    const char* name;
    const char* file;
    std::vector<std::string> warnings;
};

// Shows a failing case by its name instead of its members; it shares the unnamed namespace with
// WarningCase so that gtest can find it.
void PrintTo(const WarningCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsWarningsTest : public testing::TestWithParam<WarningCase> {};

// Takes the same two steps for each row: the JSON text becomes an object, and the object becomes
// Settings. Both go to SettingsWarnings, and the expected lines name both sides: for 36.9 they
// give the value as written and the 36 that is read from it.
TEST_P(SettingsWarningsTest, WarnsInPlainWords) {
    // Comes before SettingsFrom, so that each case starts from a reset loader whatever ran before
    // it.
    testing_loader::Reset();
    // A slip in a row's JSON throws here and fails that row alone. The parser keeps 35 and 35.0
    // apart as integer and floating point, which the rows with a decimal point rely on.
    const nlohmann::json object = nlohmann::json::parse(GetParam().file);
    const Settings settings = SettingsFrom(object);
    // Compares whole lines, their number and their order, so an extra warning fails a row just as
    // a missing one does.
    EXPECT_THAT(SettingsWarnings(object, settings), testing::ElementsAreArray(GetParam().warnings));
}

// The endings begin with their own comma or colon, so they fit behind both "KeyPantrix is 1" and
// "KeyPantrix is 1.5, which Pantrix reads as 1". This one belongs to KeyPantrix when the value
// read is 1.
constexpr const char* kClickRefills = ", the left mouse button: every click would refill";
// The same case for KeyPantrixDefault, whose key does more than refill, so its warning has to say
// more.
constexpr const char* kClickSwitches =
    ", the left mouse button: every click would make DefaultSetout current, save it as the last "
    "setout and refill";
// Goes by the value read, not the one written: 0.5 is read as 0 and gets this ending, as do -35,
// 255 and 300. KeyPantrixUndo differs: there 0 and false bring no warning, and only a value such
// as 1036 does.
constexpr const char* kNoKeyRefills = ", not a key code from 1 to 254: no key would refill";
// Expected when Range is read as 0 or less and LimitRange is on, which it also is when the
// settings leave it out. So 0.9, read as 0, gets it, while true, read as 1, does not.
constexpr const char* kRangeRefuses =
    ": with LimitRange on, every refill in stages 101 to 199 would be refused";

// Takes the start as std::string because two string literals cannot be joined with +.
std::string Line(const std::string& start, const char* end = "") {
    return start + end;
}

// Fractions are cut toward zero, so 750.9 is read as 750 and -2.5 as -2. A cut is warned about
// even if the result is usable, but 750.0 and 3e0 lose nothing and stay silent. One line can carry
// both the cut and its effect; with LimitRange off, -2.5 keeps only the first part. The last row
// writes its members out of order on purpose: nlohmann::json sorts keys by name, which would put
// DefaultSetout first, yet Range must lead. The names become test names, so use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsWarningsTest,
    testing::Values(
        WarningCase{"Defaults",
                    R"({"NoStock": false, "LimitRange": true, "Range": 500, "KeyPantrix": 35,
                        "KeyPantrixDefault": 36, "DefaultSetout": 0})",
                    {}},
        WarningCase{"Empty", "{}", {}},
        WarningCase{"WholeNumbersWrittenWithAPoint",
                    R"({"Range": 750.0, "KeyPantrix": 35.0, "DefaultSetout": 3e0})",
                    {}},
        WarningCase{"KeyCodeEdges", R"({"KeyPantrix": 2, "KeyPantrixDefault": 254})", {}},
        WarningCase{"NoUndoKey", R"({"KeyPantrixUndo": 0})", {}},
        WarningCase{"UndoKeyLikeTheOthers",
                    R"({"KeyPantrixUndo": 1036})",
                    {"KeyPantrixUndo is 1036, not a key code from 1 to 254: no key would undo the "
                     "last refill"}},
        WarningCase{"UndoKeyFalseIsNoKeyToo", R"({"KeyPantrixUndo": false})", {}},
        WarningCase{"SmallestRange", R"({"Range": 1})", {}},

        // true and false in a key code.
        WarningCase{"KeyTrueIsTheLeftMouseButton",
                    R"({"KeyPantrix": true})",
                    {Line("KeyPantrix is true, which Pantrix reads as 1", kClickRefills)}},
        WarningCase{"DefaultKeyTrueIsTheLeftMouseButton",
                    R"({"KeyPantrixDefault": true})",
                    {Line("KeyPantrixDefault is true, which Pantrix reads as 1", kClickSwitches)}},
        WarningCase{"KeyFalseIsNoKey",
                    R"({"KeyPantrix": false})",
                    {Line("KeyPantrix is false, which Pantrix reads as 0", kNoKeyRefills)}},

        // Key codes as numbers.
        WarningCase{"KeyOneIsTheLeftMouseButton",
                    R"({"KeyPantrix": 1})",
                    {Line("KeyPantrix is 1", kClickRefills)}},
        WarningCase{"KeyZero", R"({"KeyPantrix": 0})", {Line("KeyPantrix is 0", kNoKeyRefills)}},
        WarningCase{
            "KeyNegative", R"({"KeyPantrix": -35})", {Line("KeyPantrix is -35", kNoKeyRefills)}},
        WarningCase{"Key255", R"({"KeyPantrix": 255})", {Line("KeyPantrix is 255", kNoKeyRefills)}},
        WarningCase{"DefaultKeyTooLarge",
                    R"({"KeyPantrixDefault": 1036})",
                    {"KeyPantrixDefault is 1036, not a key code from 1 to 254: no key would make "
                     "DefaultSetout current, save it as the last setout and refill"}},
        WarningCase{"KeyFraction",
                    R"({"KeyPantrixDefault": 36.9})",
                    {"KeyPantrixDefault is 36.9, which Pantrix reads as 36"}},
        WarningCase{"KeyFractionBelowOne",
                    R"({"KeyPantrix": 0.5})",
                    {Line("KeyPantrix is 0.5, which Pantrix reads as 0", kNoKeyRefills)}},
        WarningCase{"KeyFractionToOne",
                    R"({"KeyPantrix": 1.5})",
                    {Line("KeyPantrix is 1.5, which Pantrix reads as 1", kClickRefills)}},

        // Range, which only counts with LimitRange on.
        WarningCase{"RangeZero", R"({"Range": 0})", {Line("Range is 0", kRangeRefuses)}},
        WarningCase{"RangeNegative",
                    R"({"Range": -100, "LimitRange": true})",
                    {Line("Range is -100", kRangeRefuses)}},
        WarningCase{"RangeZeroWithLimitRangeOff", R"({"Range": 0, "LimitRange": false})", {}},
        WarningCase{"RangeZeroWithAutoRefill",
                    R"({"Range": 0, "LimitRange": false, "AutoRefill": true})",
                    {"Range is 0: AutoRefill could never refill"}},
        WarningCase{
            "RangeFraction", R"({"Range": 750.9})", {"Range is 750.9, which Pantrix reads as 750"}},
        WarningCase{"RangeFractionToZero",
                    R"({"Range": 0.9})",
                    {Line("Range is 0.9, which Pantrix reads as 0", kRangeRefuses)}},
        WarningCase{"RangeNegativeFraction",
                    R"({"Range": -2.5})",
                    {Line("Range is -2.5, which Pantrix reads as -2", kRangeRefuses)}},
        WarningCase{"RangeFractionWithLimitRangeOff",
                    R"({"Range": -2.5, "LimitRange": false})",
                    {"Range is -2.5, which Pantrix reads as -2"}},
        WarningCase{"RangeTrue", R"({"Range": true})", {"Range is true, which Pantrix reads as 1"}},
        WarningCase{"RangeFalse",
                    R"({"Range": false})",
                    {Line("Range is false, which Pantrix reads as 0", kRangeRefuses)}},

        // DefaultSetout.
        WarningCase{"DefaultSetoutFraction",
                    R"({"DefaultSetout": 3.5})",
                    {"DefaultSetout is 3.5, which Pantrix reads as 3"}},
        WarningCase{"DefaultSetoutTrue",
                    R"({"DefaultSetout": true})",
                    {"DefaultSetout is true, which Pantrix reads as 1"}},

        // What the plug-in refuses, and logs, is not warned about again.
        WarningCase{"RefusedMembers",
                    R"({"KeyPantrix": "1", "KeyPantrixDefault": null, "Range": 4294967297,
                        "DefaultSetout": 80.5, "NoStock": 1, "LimitRange": 0})",
                    {}},

        // Several at once, in the order of the settings.
        WarningCase{"InTheOrderOfTheSettings",
                    R"({"DefaultSetout": 2.5, "KeyPantrixDefault": true, "KeyPantrix": 300,
                        "Range": 0})",
                    {Line("Range is 0", kRangeRefuses), Line("KeyPantrix is 300", kNoKeyRefills),
                     Line("KeyPantrixDefault is true, which Pantrix reads as 1", kClickSwitches),
                     "DefaultSetout is 2.5, which Pantrix reads as 2"}}),
    [](const testing::TestParamInfo<WarningCase>& p) { return p.param.name; });

}  // namespace
}  // namespace pantrix::tool
