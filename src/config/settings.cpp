/*
 * Turns the JSON settings file into a Settings value that stays usable whatever the file holds.
 * ParseSettingsObject gets the top level object, ReadSettingsObject adds the log lines, and
 * SettingsFrom starts from the defaults and lets a member overwrite its field when it is usable.
 * Order matters there: a chord is compared with the hotkeys and chords already stored in the same
 * Settings, so the one read first wins and the later one is dropped with a log line. g_settings is
 * defined here, but these functions return their result and do not write it.
 */
#include "config/settings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "config/chord_parts.h"
#include "config/file_text.h"
#include "config/files.h"
#include "config/json_problems.h"
#include "game/memory_map.h"
#include "log/log.h"

namespace pantrix {

Settings g_settings;

namespace {

using nlohmann::json;

constexpr const char* kProblem = "[Pantrix] Pantrix-config.json: ";

}  // namespace

// The library's own conversion would wrap 4294967297 to 1.
std::optional<std::int32_t> SettingsInteger(const json& value) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    // Must come before the is_number_integer test, which is true for unsigned values too. The
    // parser stores 35 as unsigned and -1 as signed, so both branches are needed.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(kMax)) {
            return static_cast<std::int32_t>(number);
        }
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= kMin && number <= kMax) {
            return static_cast<std::int32_t>(number);
        }
    } else if (value.is_number_float()) {
        // Truncating before the range check lets 2147483647.9 through as 2147483647. The check
        // must precede the cast, because casting an out-of-range double to an integer is
        // undefined; NaN fails both comparisons. Whole numbers too large for 64 bits also arrive
        // here, since the parser stores them as doubles.
        const double number = std::trunc(value.get<double>());
        if (number >= static_cast<double>(kMin) && number <= static_cast<double>(kMax)) {
            return static_cast<std::int32_t>(number);
        }
    }
    return std::nullopt;
}

namespace {

// `field` holds its default on entry and keeps it unless the member is usable.
void ReadBool(const json& file, const char* key, bool& field) {
    const auto member = file.find(key);
    if (member == file.end()) {
        return;
    }
    // Stricter than ReadInt: 0 and 1 are refused here, while ReadInt takes true and false.
    if (member->is_boolean()) {
        field = member->get<bool>();
        return;
    }
    LogInfo(kProblem,
            std::string(key) + " is " + DescribeJsonValue(*member) + ", not true or false",
            ", using the default ", field ? "true" : "false");
}

void ReadInt(const json& file, const char* key, std::int32_t& field) {
    const auto member = file.find(key);
    if (member == file.end()) {
        return;
    }
    if (const auto number = SettingsInteger(*member)) {
        field = *number;
        return;
    }
    // SettingsInteger refuses a number for its range alone, so is_number() is enough to pick the
    // reason: 3000000000 is outside the range, "35" in quotes is not a number.
    const char* why = member->is_number() ? ", outside the 32-bit signed range" : ", not a number";
    LogInfo(kProblem, std::string(key) + " is " + DescribeJsonValue(*member) + why,
            ", using the default ", field);
}

// A setout number of SetoutKeys or PadSetouts, or nothing with `problem` saying why.
std::optional<std::int32_t> ChordSetout(const json& value, std::string& problem) {
    // SettingsInteger's rules apply first: 7.9 names setout 7 and true names setout 1, while 80
    // gets through here and fails the setout check.
    const std::optional<std::int32_t> number = SettingsInteger(value);
    if (!number) {
        problem = "the setout is " + DescribeJsonValue(value) + ", not a number";
    } else if (!host_map::IsSetoutNumber(*number)) {
        problem = "the setout " + std::to_string(*number) + " is not one from 0 to 79";
    } else {
        return number;
    }
    return std::nullopt;
}

// Compares the parsed parts, so two spellings that parse to the same key and modifiers are one
// chord.
bool SameChord(const KeyChord& a, const KeyChord& b) {
    return a.key == b.key && a.modifiers == b.modifiers;
}

// A plain hotkey, which a chord of that key alone would take from its own setting.
std::string PlainKeyName(const Settings& settings, std::int32_t key) {
    if (key == settings.KeyPantrix) {
        return "KeyPantrix";
    }
    if (key == settings.KeyPantrixDefault) {
        return "KeyPantrixDefault";
    }
    return key == settings.KeyPantrixUndo ? "KeyPantrixUndo" : "";
}

// A chord-to-setout object (SetoutKeys, PadSetouts): each member's chord read by `parse` and its
// setout checked, then handed to `add`, which answers why it is left out, or nothing.
template <class Entry, class Parse, class Add>
void ReadChordSetouts(const json& file, const char* key, Parse parse, Add add) {
    const auto member = file.find(key);
    if (member == file.end()) {
        return;
    }
    if (!member->is_object()) {
        LogInfo(kProblem, std::string(key) + " is " + DescribeJsonValue(*member),
                ", not an object, so none is used");
        return;
    }
    // The JSON object holds its members sorted by name, byte by byte, so of two equal chords the
    // one whose name sorts first is kept, whichever stands first in the file. A name written twice
    // arrives once, with its last value.
    for (const auto& [written, value] : member->items()) {
        Entry entry;
        std::string problem;
        // Chord, then setout, then `add`: a failure skips the later steps, so an entry gets one
        // log line at most and `add` sees complete entries.
        if (parse(written, entry.chord, problem)) {
            if (const auto setout = ChordSetout(value, problem)) {
                entry.setout = *setout;
                entry.written = written;
                problem = add(std::move(entry));
            }
        }
        // An empty `problem` means the entry was taken. The log line quotes `written` because
        // `entry` may already have been moved into `add`.
        if (!problem.empty()) {
            LogInfo(kProblem, std::string(key) + " " + QuotedChord(written) + ": " + problem,
                    ", left out");
        }
    }
}

void ReadSetoutKeys(const json& file, Settings& settings) {
    ReadChordSetouts<SetoutKey>(file, "SetoutKeys", ParseKeyChord, [&settings](SetoutKey entry) {
        for (const SetoutKey& earlier : settings.SetoutKeys) {
            if (SameChord(earlier.chord, entry.chord)) {
                return "the same keys as " + QuotedChord(earlier.written);
            }
        }
        // With KeyPantrix at 35, a chord of key 35 without modifiers is refused; key 35 with a
        // modifier is a different chord and stays.
        if (entry.chord.modifiers == 0) {
            const std::string plain = PlainKeyName(settings, entry.chord.key);
            if (!plain.empty()) {
                return "the same key as " + plain;
            }
        }
        settings.SetoutKeys.push_back(std::move(entry));
        return std::string();
    });
    // The matcher takes, for each key, the first chord whose modifiers are all down.
    std::stable_sort(settings.SetoutKeys.begin(), settings.SetoutKeys.end(),
                     [](const SetoutKey& a, const SetoutKey& b) {
                         // Counts the modifier bits instead of comparing their value: bits 3 (two
                         // modifiers) must come before bits 4 (one), although 3 is the smaller
                         // number.
                         const auto count = [](std::uint8_t bits) { return std::popcount(bits); };
                         if (a.chord.key != b.chord.key) {
                             return a.chord.key < b.chord.key;
                         }
                         // If bits 1 stood before bits 3 on the same key, holding both modifiers
                         // would already satisfy the first, and the two-modifier chord could not
                         // be reached.
                         return count(a.chord.modifiers) > count(b.chord.modifiers);
                     });
}

// The pad chord named by an earlier setting with the same buttons, or "".
std::string EarlierPadChord(const Settings& settings, std::uint32_t buttons) {
    // An unset chord has buttons 0 and so does not match a chord with a button. Button sets are
    // compared whole: bits 3 and bits 1 overlap but are not the same chord.
    for (const auto& [name, chord] :
         {std::pair<const char*, const PadChord*>{"PadPantrix", &settings.PadPantrix},
          {"PadPantrixDefault", &settings.PadPantrixDefault},
          {"PadPantrixUndo", &settings.PadPantrixUndo}}) {
        if (chord->buttons == buttons) {
            return name;
        }
    }
    for (const PadSetout& earlier : settings.PadSetouts) {
        if (earlier.chord.buttons == buttons) {
            return "PadSetouts " + QuotedChord(earlier.written);
        }
    }
    return settings.PadMarkCamp.buttons == buttons ? "PadMarkCamp" : "";
}

// `field` is a member of `settings`, so it must stay unset until EarlierPadChord has searched. A
// refused chord leaves it unset, which keeps those buttons free for a setting read later.
void ReadPadChord(const json& file, const char* key, const Settings& settings, PadChord& field) {
    const auto member = file.find(key);
    // "" is how the sample file writes no chord.
    if (member == file.end() || (member->is_string() && member->get<std::string>().empty())) {
        return;
    }
    std::string problem;
    PadChord chord;
    // The type test has to come first: the get<std::string>() calls in the later branches throw on
    // any other type.
    if (!member->is_string()) {
        problem =
            std::string(key) + " is " + DescribeJsonValue(*member) + ", not a chord in quotes";
    } else if (!ParsePadChord(member->get<std::string>(), chord, problem)) {
        problem = std::string(key) + " " + QuotedChord(member->get<std::string>()) + ": " + problem;
    } else if (const std::string earlier = EarlierPadChord(settings, chord.buttons);
               !earlier.empty()) {
        problem = std::string(key) + " " + QuotedChord(member->get<std::string>()) +
                  ": the same buttons as " + earlier;
    } else {
        field = std::move(chord);
        return;
    }
    LogInfo(kProblem, problem, ", no pad chord");
}

// Reading order is priority: if PadPantrix and PadPantrixUndo name the same buttons,
// PadPantrixUndo is dropped, and PadMarkCamp gives way to the other pad settings.
void ReadPadSettings(const json& file, Settings& settings) {
    ReadPadChord(file, "PadPantrix", settings, settings.PadPantrix);
    ReadPadChord(file, "PadPantrixDefault", settings, settings.PadPantrixDefault);
    ReadPadChord(file, "PadPantrixUndo", settings, settings.PadPantrixUndo);
    ReadChordSetouts<PadSetout>(file, "PadSetouts", ParsePadChord, [&settings](PadSetout entry) {
        if (const std::string earlier = EarlierPadChord(settings, entry.chord.buttons);
            !earlier.empty()) {
            return "the same buttons as " + earlier;
        }
        settings.PadSetouts.push_back(std::move(entry));
        return std::string();
    });
    ReadPadChord(file, "PadMarkCamp", settings, settings.PadMarkCamp);
}

// KeyMarkCamp: a chord as SetoutKeys writes one, on a key that no SetoutKeys chord uses (which
// would compete for its presses), and alone not a plain hotkey's.
void ReadMarkCampKey(const json& file, Settings& settings) {
    const auto member = file.find("KeyMarkCamp");
    if (member == file.end() || (member->is_string() && member->get<std::string>().empty())) {
        return;
    }
    std::string problem;
    KeyChord chord;
    if (!member->is_string()) {
        problem = "KeyMarkCamp is " + DescribeJsonValue(*member) + ", not a chord in quotes";
    } else if (!ParseKeyChord(member->get<std::string>(), chord, problem)) {
        problem = "KeyMarkCamp " + QuotedChord(member->get<std::string>()) + ": " + problem;
    } else {
        // The hotkey test applies to a chord without modifiers, the SetoutKeys test whatever the
        // modifiers: a SetoutKeys chord on key 49 with bits 1 also blocks key 49 with bits 2 here.
        // `taken` keeps the first conflict, so the log names one.
        std::string taken = chord.modifiers == 0 ? PlainKeyName(settings, chord.key) : "";
        for (const SetoutKey& entry : settings.SetoutKeys) {
            if (taken.empty() && entry.chord.key == chord.key) {
                taken = "SetoutKeys " + QuotedChord(entry.written);
            }
        }
        if (taken.empty()) {
            settings.KeyMarkCamp = std::move(chord);
            return;
        }
        problem =
            "KeyMarkCamp " + QuotedChord(member->get<std::string>()) + ": the same key as " + taken;
    }
    LogInfo(kProblem, problem, ", no key marks a camp");
}

}  // namespace

// Nothing returned with an empty `problem` means a missing file. Clearing `problem` first keeps a
// text left by the caller from turning that case into an error.
std::optional<json> ParseSettingsObject(const std::filesystem::path& pluginsFolder,
                                        std::string& problem, bool* textAfterValue) {
    problem.clear();
    const FileText text = ReadFileText(pluginsFolder / kSettingsFileName);
    if (text.status == FileText::Status::Missing) {
        return std::nullopt;
    }
    if (text.status != FileText::Status::Read) {
        problem = text.problem;
        return std::nullopt;
    }
    std::istringstream stream(text.bytes);
    json file;
    try {
        stream >> file;  // one value; text after it is not read
    } catch (const json::exception& error) {
        problem = DescribeJsonError(error);
        return std::nullopt;
    }
    if (!file.is_object()) {
        problem = "the top level is " + DescribeJsonValue(file) + ", not an object";
        return std::nullopt;
    }
    // Failures return before this, so the caller must set its flag to false beforehand. The stream
    // is passed as the extraction left it, so this cannot move ahead of the parse.
    if (textAfterValue != nullptr) {
        *textAfterValue = TextAfterValue(stream, text.bytes);
    }
    return file;
}

std::optional<json> ReadSettingsObject(const std::filesystem::path& pluginsFolder) {
    std::string problem;
    bool textAfterValue = false;
    std::optional<json> file = ParseSettingsObject(pluginsFolder, problem, &textAfterValue);
    if (!problem.empty()) {
        LogInfo(kProblem, problem, ", using defaults");
    }
    if (textAfterValue) {
        LogInfo(kProblem, "text after the closing brace is not read");
    }
    return file;
}

Settings SettingsFrom(const json& file) {
    Settings settings;
    ReadBool(file, "NoStock", settings.NoStock);
    ReadBool(file, "LimitRange", settings.LimitRange);
    ReadInt(file, "Range", settings.Range);
    ReadInt(file, "KeyPantrix", settings.KeyPantrix);
    ReadInt(file, "KeyPantrixDefault", settings.KeyPantrixDefault);
    ReadInt(file, "KeyPantrixUndo", settings.KeyPantrixUndo);
    // Kept because ReadInt overwrites the field with any value that fits 32 bits: 80 passes
    // ReadInt, fails the setout check and is replaced by this. A member that ReadInt itself
    // refuses leaves the default, which passes the check, so one log line is written, not two.
    const std::int32_t defaultSetout = settings.DefaultSetout;
    ReadInt(file, "DefaultSetout", settings.DefaultSetout);
    // The default hotkey and the "default" command index the host's 80 setouts with it.
    if (!host_map::IsSetoutNumber(settings.DefaultSetout)) {
        LogInfo(kProblem, "DefaultSetout is ", settings.DefaultSetout,
                ", not a setout from 0 to 79, using the default 0");
        settings.DefaultSetout = defaultSetout;
    }
    ReadBool(file, "ConsoleReconnect", settings.ConsoleReconnect);
    // Has to follow the three hotkeys and precede ReadMarkCampKey, which searches the finished
    // SetoutKeys. Read earlier, it would compare with the default hotkeys: with KeyPantrix set to
    // 70, a plain chord of key 70 would slip through and one of key 35 would be refused.
    ReadSetoutKeys(file, settings);
    ReadMarkCampKey(file, settings);
    ReadPadSettings(file, settings);
    ReadBool(file, "KeysAnyWindow", settings.KeysAnyWindow);
    ReadBool(file, "AutoRefill", settings.AutoRefill);
    ReadBool(file, "Sound", settings.Sound);
    return settings;
}

Settings ReadSettings(const std::filesystem::path& pluginsFolder) {
    const std::optional<json> file = ReadSettingsObject(pluginsFolder);
    return file ? SettingsFrom(*file) : Settings();
}

}  // namespace pantrix
