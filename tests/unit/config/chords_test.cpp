// Key and pad chords as the settings file writes them, and how the settings reader takes the
// chord settings: what it keeps, in which order, and the one line for each entry it leaves out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/key_chord.h"
#include "config/pad_chord.h"
#include "config/settings.h"
#include "plugins_folder.h"
#include "recording_loader.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// --- Key chords ---------------------------------------------------------------------------------

struct KeyCase {
    const char* written;
    bool read;
    std::string result;  // the chord's usual spelling and code, or the problem
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter by its
// spelling in its messages.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << '"' << c.written << '"';
}

class KeyChordText : public testing::TestWithParam<KeyCase> {};

// One expected string serves both outcomes: on success it is matched with the normalised spelling
// and the code, on refusal with the problem text.
TEST_P(KeyChordText, IsReadOrRefusedWithItsReason) {
    pantrix::KeyChord chord;
    std::string problem;
    const bool read = pantrix::ParseKeyChord(GetParam().written, chord, problem);
    EXPECT_EQ(read, GetParam().read);
    // For "Ctrl+0x70" the chord's text is "Ctrl+F1" and its key is 112, which gives "Ctrl+F1 112".
    EXPECT_EQ(read ? chord.text + " " + std::to_string(chord.key) : problem, GetParam().result);
    if (read) {
        // A chord that was read must leave the problem text untouched, so a caller finds no stale
        // reason there.
        EXPECT_TRUE(problem.empty());
    }
}

// The modifiers come out in the order Ctrl, Shift, Alt, however they were written. F1 to F24 are
// 112 to 135, so 0x70 and 112 both come back as F1, while a code with no name, such as 0xE8, stays
// in hex. A lone 5 is the digit key with code 53, but 0x05 is code 5, Mouse4. A refusal quotes the
// part as written, with bytes outside ASCII shown in hex.
INSTANTIATE_TEST_SUITE_P(
    Chords, KeyChordText,
    testing::Values(
        // names, any case, blanks around the parts
        KeyCase{"Ctrl+F1", true, "Ctrl+F1 112"}, KeyCase{"ctrl+f24", true, "Ctrl+F24 135"},
        KeyCase{"CONTROL + end", true, "Ctrl+End 35"},
        KeyCase{"Shift+Ctrl+5", true, "Ctrl+Shift+5 53"},
        KeyCase{"alt+shift+ctrl+z", true, "Ctrl+Shift+Alt+Z 90"},
        KeyCase{"Numpad0", true, "Numpad0 96"}, KeyCase{"numpad9", true, "Numpad9 105"},
        KeyCase{"Alt+PgDn", true, "Alt+PageDown 34"}, KeyCase{"Ctrl+Del", true, "Ctrl+Delete 46"},
        KeyCase{"Ctrl+Mouse4", true, "Ctrl+Mouse4 5"}, KeyCase{"Ctrl+0", true, "Ctrl+0 48"},
        // codes: several decimal digits or hex; a single digit is the key of that digit
        KeyCase{"Ctrl+0x70", true, "Ctrl+F1 112"}, KeyCase{"Ctrl+0X2d", true, "Ctrl+Insert 45"},
        KeyCase{"Shift+112", true, "Shift+F1 112"}, KeyCase{"Alt+0x05", true, "Alt+Mouse4 5"},
        KeyCase{"Ctrl+0xE8", true, "Ctrl+0xE8 232"}, KeyCase{"0xFE", true, "0xFE 254"},
        // refusals
        KeyCase{"Ctrl+F25", false, "no key is named F25"},
        KeyCase{"Ctrl+F01", false, "no key is named F01"},
        KeyCase{"Ctrl+Numpad10", false, "no key is named Numpad10"},
        KeyCase{"Ctrl+Foo", false, "no key is named Foo"},
        KeyCase{"Ctrl+\xC3\xA9", false, "no key is named <0xC3><0xA9>"},
        KeyCase{"Ctrl+0x0", false, "the key code 0x0 is not 1 to 254"},
        KeyCase{"Ctrl+0xFF", false, "the key code 0xFF is not 1 to 254"},
        KeyCase{"Ctrl+255", false, "the key code 255 is not 1 to 254"},
        KeyCase{"Ctrl+0x", false, "the key code 0x is not 1 to 254"},
        KeyCase{"Ctrl+12a", false, "the key code 12a is not 1 to 254"},
        KeyCase{"Ctrl", false, "it has no key besides Ctrl, Shift and Alt"},
        KeyCase{"Ctrl+Shift", false, "it has no key besides Ctrl, Shift and Alt"},
        KeyCase{"", false, "a part between the + signs is empty"},
        KeyCase{"Ctrl++F1", false, "a part between the + signs is empty"},
        KeyCase{"Ctrl+F1+", false, "a part between the + signs is empty"},
        KeyCase{"Ctrl+ctrl+F1", false, "it names ctrl twice"},
        KeyCase{"F1+F2", false, "it names more than one key besides Ctrl, Shift and Alt"}));

// --- Pad chords ---------------------------------------------------------------------------------

class PadChordText : public testing::TestWithParam<KeyCase> {};

// The same check as for keys, but the number compared is the set of button bits and not a single
// key code.
TEST_P(PadChordText, IsReadOrRefusedWithItsReason) {
    pantrix::PadChord chord;
    std::string problem;
    const bool read = pantrix::ParsePadChord(GetParam().written, chord, problem);
    EXPECT_EQ(read, GetParam().read);
    EXPECT_EQ(read ? chord.text + " " + std::to_string(chord.buttons) : problem, GetParam().result);
}

// Each button is one bit, so a chord's number is their sum: Back 32 and DPadUp 1 make 33, and
// Start 16, LS 64, RS 128, LB 256 and RB 512 make 976. LT and RT lie above the low 16 bits and
// together give 65536 + 131072 = 196608. The spelling that comes back has a fixed button order, so
// two ways of writing one chord end up with equal text.
INSTANTIATE_TEST_SUITE_P(
    Chords, PadChordText,
    testing::Values(KeyCase{"Back+DPadUp", true, "Back+DPadUp 33"},
                    KeyCase{"dpadup + back", true, "Back+DPadUp 33"}, KeyCase{"A", true, "A 4096"},
                    KeyCase{"y", true, "Y 32768"}, KeyCase{"LT+RT", true, "LT+RT 196608"},
                    KeyCase{"Start+LS+RS+LB+RB", true, "Start+LB+RB+LS+RS 976"},
                    KeyCase{"DPadDown+DPadLeft+DPadRight+B+X", true,
                            "B+X+DPadDown+DPadLeft+DPadRight 24590"},
                    KeyCase{"Back+Select", false, "no pad button is named Select"},
                    KeyCase{"Ctrl+A", false, "no pad button is named Ctrl"},
                    KeyCase{"A+a", false, "it names a twice"},
                    KeyCase{"", false, "a part between the + signs is empty"},
                    KeyCase{"Back+", false, "a part between the + signs is empty"}));

// --- The settings reader ------------------------------------------------------------------------

std::vector<std::string> KeyChords(const pantrix::Settings& settings) {
    // Flattens the list to strings in its stored order, so that one matcher checks the content,
    // the order and the number of entries.
    std::vector<std::string> chords;
    for (const auto& each : settings.SetoutKeys) {
        // The number here is the setout the chord selects, not the key code used in the parser
        // cases above.
        chords.push_back(each.chord.text + " " + std::to_string(each.setout));
    }
    return chords;
}

std::vector<std::string> PadChords(const pantrix::Settings& settings) {
    // The three single chords take the first three places even when they are empty, so the setout
    // chords start at the fourth.
    std::vector<std::string> chords{settings.PadPantrix.text, settings.PadPantrixDefault.text,
                                    settings.PadPantrixUndo.text};
    for (const auto& each : settings.PadSetouts) {
        chords.push_back(each.chord.text + " " + std::to_string(each.setout));
    }
    return chords;
}

const std::string kProblem = "[Pantrix] Pantrix-config.json: ";

using ChordSettings = PluginsFolderTest;

TEST_F(ChordSettings, SetoutKeysKeepsTheGoodEntriesMostModifiersFirstAndNamesEachBadOne) {
    // 35 is the code of End, so a plain "End" clashes with KeyPantrix while "Ctrl+End" does not.
    // The other entries cover both ends of the setout range, a fraction, wrong value types, an
    // unknown key and one chord spelled three ways.
    PutFile("Pantrix-config.json", R"({"KeyPantrix": 35, "SetoutKeys": {
        "Ctrl+F1": 0, "Ctrl+Shift+F1": 1, "F2": 79.9, "Ctrl+End": 12, "ctrl+f1": 3,
        "Ctrl+0x70": 4, "Ctrl+F2": 80, "Ctrl+F3": -1, "Ctrl+F4": "5", "Ctrl+F5": null,
        "Ctrl+Nope": 1, "Shift": 2, "End": 6, "Alt+F6": true}, "Range": 600})");
    const pantrix::Settings settings = pantrix::ReadSettings(plugins_);

    // The entries are ordered by key code first (35, 112, 112, 113, 117), and on the same key the
    // chord with more modifiers comes first. That is why Ctrl+Shift+F1 precedes Ctrl+F1, yet
    // Alt+F6 follows the plain F2. The fraction 79.9 is cut to 79 and so stays in range, true
    // counts as 1, and Ctrl+F1 has setout 4 because "Ctrl+0x70" sorts before "Ctrl+F1" and is
    // taken first.
    EXPECT_THAT(KeyChords(settings),
                ElementsAre("Ctrl+End 12", "Ctrl+Shift+F1 1", "Ctrl+F1 4", "F2 79", "Alt+F6 1"));
    EXPECT_EQ(settings.Range, 600);  // the rest of the file is kept
    const std::string keys = kProblem + "SetoutKeys ";
    // The object's members come in byte order, so the later spelling of the same keys is refused.
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre(keys + "\"Ctrl+F1\": the same keys as \"Ctrl+0x70\", left out",
                            keys + "\"Ctrl+F2\": the setout 80 is not one from 0 to 79, left out",
                            keys + "\"Ctrl+F3\": the setout -1 is not one from 0 to 79, left out",
                            keys + "\"Ctrl+F4\": the setout is a string, not a number, left out",
                            keys + "\"Ctrl+F5\": the setout is null, not a number, left out",
                            keys + "\"Ctrl+Nope\": no key is named Nope, left out",
                            keys + "\"End\": the same key as KeyPantrix, left out",
                            keys + "\"Shift\": it has no key besides Ctrl, Shift and Alt, left out",
                            keys + "\"ctrl+f1\": the same keys as \"Ctrl+0x70\", left out"));
}

TEST_F(ChordSettings, PadSettingsKeepTheGoodChordsAndNameEachBadOne) {
    // Duplicates are found by their buttons, not their spelling: "DPadUp+Back" repeats PadPantrix,
    // and "LB+A" repeats "A+LB".
    PutFile("Pantrix-config.json", R"({"PadPantrix": "back+dpadup", "PadPantrixDefault": "Select",
        "PadPantrixUndo": "DPadUp+Back", "PadSetouts": {"LB+A": 3, "LB+B": 80, "A+LB": 4,
        "RT": 5, "Back+DPadUp": 1, "LT": "x"}})");
    const pantrix::Settings settings = pantrix::ReadSettings(plugins_);

    // The default and undo chords are empty because each was refused. "A+LB" comes before "LB+A"
    // in byte order, so its setout 4 is kept, listed under the usual spelling LB+A.
    EXPECT_THAT(PadChords(settings), ElementsAre("Back+DPadUp", "", "", "LB+A 4", "RT 5"));
    // One usable pad chord is enough; the refused ones beside it do not switch the pad off.
    EXPECT_TRUE(pantrix::UsesPad(settings));
    const std::string pads = kProblem + "PadSetouts ";
    // The single chords are reported first, then the PadSetouts entries in byte order. A refused
    // single chord ends in "no pad chord", a refused entry in "left out".
    EXPECT_THAT(
        testing_loader::Texts(),
        ElementsAre(kProblem + "PadPantrixDefault \"Select\": no pad button is named Select, "
                               "no pad chord",
                    kProblem + "PadPantrixUndo \"DPadUp+Back\": the same buttons as PadPantrix, "
                               "no pad chord",
                    pads + "\"Back+DPadUp\": the same buttons as PadPantrix, left out",
                    pads + "\"LB+A\": the same buttons as PadSetouts \"A+LB\", left out",
                    pads + "\"LB+B\": the setout 80 is not one from 0 to 79, left out",
                    pads + "\"LT\": the setout is a string, not a number, left out"));
}

TEST_F(ChordSettings, AChordSettingOfTheWrongTypeIsOneLineAndNoChord) {
    // Each value has a type its setting cannot take: an array and a string where an object
    // belongs, and a number where a chord belongs.
    PutFile("Pantrix-config.json",
            R"({"SetoutKeys": ["Ctrl+F1"], "PadPantrix": 5, "PadSetouts": "A"})");
    const pantrix::Settings settings = pantrix::ReadSettings(plugins_);

    EXPECT_TRUE(settings.SetoutKeys.empty());
    EXPECT_FALSE(pantrix::UsesPad(settings));
    // The lines follow the order in which the reader takes the settings. They do not follow the
    // byte order of the names, which would put SetoutKeys last.
    EXPECT_THAT(testing_loader::Texts(),
                ElementsAre(kProblem + "SetoutKeys is an array, not an object, so none is used",
                            kProblem + "PadPantrix is the number 5, not a chord in quotes, "
                                       "no pad chord",
                            kProblem + "PadSetouts is a string, not an object, so none is used"));
}

TEST_F(ChordSettings, EmptyChordSettingsAreNoChordsAndNoPad) {
    // As the sample file writes them.
    PutFile("Pantrix-config.json", R"({"KeyPantrix": 35, "SetoutKeys": {}, "PadPantrix": "",
        "PadPantrixDefault": "", "PadPantrixUndo": "", "PadSetouts": {}})");
    const pantrix::Settings settings = pantrix::ReadSettings(plugins_);
    EXPECT_TRUE(settings.SetoutKeys.empty());
    EXPECT_FALSE(pantrix::UsesPad(settings));
    // An empty expected list matches only when nothing at all was logged.
    EXPECT_THAT(testing_loader::Texts(), ElementsAreArray(std::vector<std::string>{}));
}

// The camp chords follow the chord rules; one on a key a setout chord uses, or the buttons of
// another pad setting, is left out with one line.
TEST_F(ChordSettings, CampChordsAreReadAsTheOtherChords) {
    // No case sets KeyPantrix, so the clash of "End" shows that End is its default. Against
    // KeyPantrix the modifiers count, and "Ctrl+End" is accepted. Against SetoutKeys the key alone
    // decides, so "Alt+F9" is refused because "Ctrl+F9" is a setout chord.
    const struct {
        const char* file;
        const char* key;  // the KeyMarkCamp read, "" for none
        const char* pad;  // the PadMarkCamp read
        // The complete log in order; an empty list means the case must stay silent.
        std::vector<std::string> lines;
    } cases[] = {
        {R"({"KeyMarkCamp": "ctrl+f9", "PadMarkCamp": "dpaddown+back"})",
         "Ctrl+F9",
         "Back+DPadDown",
         {}},
        {R"({"KeyMarkCamp": "", "PadMarkCamp": ""})", "", "", {}},
        {R"({"KeyMarkCamp": "Ctrl+Nope"})",
         "",
         "",
         {kProblem + "KeyMarkCamp \"Ctrl+Nope\": no key is named Nope, no key marks a camp"}},
        {R"({"KeyMarkCamp": 120})",
         "",
         "",
         {kProblem + "KeyMarkCamp is the number 120, not a chord in quotes, no key marks a camp"}},
        {R"({"KeyMarkCamp": "End"})",
         "",
         "",
         {kProblem + "KeyMarkCamp \"End\": the same key as KeyPantrix, no key marks a camp"}},
        {R"({"KeyMarkCamp": "Ctrl+End"})", "Ctrl+End", "", {}},
        {R"({"SetoutKeys": {"Ctrl+F9": 1}, "KeyMarkCamp": "Alt+F9"})",
         "",
         "",
         {kProblem + "KeyMarkCamp \"Alt+F9\": the same key as SetoutKeys \"Ctrl+F9\", no key "
                     "marks a camp"}},
        {R"({"PadPantrix": "Back+DPadUp", "PadMarkCamp": "DPadUp+Back"})",
         "",
         "",
         {kProblem + "PadMarkCamp \"DPadUp+Back\": the same buttons as PadPantrix, no pad "
                     "chord"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        PutFile("Pantrix-config.json", c.file);
        // The whole log is compared below, so lines from the previous case have to go first.
        testing_loader::ClearLines();
        const pantrix::Settings settings = pantrix::ReadSettings(plugins_);
        // Key code 0 means no chord, as valid codes run from 1 to 254. Such a chord counts as ""
        // here whatever its text holds.
        EXPECT_EQ(settings.KeyMarkCamp.key == 0 ? "" : settings.KeyMarkCamp.text, c.key);
        EXPECT_EQ(settings.PadMarkCamp.text, c.pad);
        // This is checked in one direction only. In the last case PadMarkCamp is refused while
        // PadPantrix remains, so an empty PadMarkCamp does not mean that the pad is unused.
        if (std::string(c.pad) != "") {
            EXPECT_TRUE(pantrix::UsesPad(settings)) << "the pad is read for it";
        }
        EXPECT_EQ(testing_loader::Texts(), c.lines);
    }
}

}  // namespace
