// The settings file and LoadConfiguration.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "config/key_chord.h"
#include "config/pad_chord.h"

namespace pantrix {

// A chord that makes a setout current, saves it and refills, as the console's "set" does.
struct SetoutKey {
    KeyChord chord;
    std::int32_t setout = 0;  // 0 to 79
    std::string written;      // the member's name in the file
};
struct PadSetout {
    PadChord chord;
    std::int32_t setout = 0;  // 0 to 79
    std::string written;      // the member's name in the file
};

struct Settings {
    bool NoStock = false;
    bool LimitRange = true;
    std::int32_t Range = 500;
    std::int32_t KeyPantrix = 35;         // VK_END
    std::int32_t KeyPantrixDefault = 36;  // VK_HOME
    std::int32_t DefaultSetout = 0;
    std::int32_t KeyPantrixUndo = 0;  // 0: no undo key, and no key query for it
    // While the console link is down, try it again every few seconds.
    bool ConsoleReconnect = false;
    // Ordered by key, and for each key the chord with the most modifiers first.
    std::vector<SetoutKey> SetoutKeys{};
    // No buttons: no pad chord. With none of the four set, the pad is never read.
    PadChord PadPantrix{};
    PadChord PadPantrixDefault{};
    PadChord PadPantrixUndo{};
    std::vector<PadSetout> PadSetouts{};
    // Mark the camp the player stands at (key 0, no buttons: none).
    KeyChord KeyMarkCamp{};
    PadChord PadMarkCamp{};
    // Keys, chords and pad buttons act whatever program's window is in front, not only the game's.
    bool KeysAnyWindow = false;
    // Refill once on arrival within Range of a camp supply point in stages 101 to 199.
    bool AutoRefill = false;
    // A short system sound when a refill or undo lands, another when it is refused or stopped.
    bool Sound = false;
};

// True when a pad setting is set, so that the pad is read.
inline bool UsesPad(const Settings& settings) {
    return settings.PadPantrix.buttons != 0 || settings.PadPantrixDefault.buttons != 0 ||
           settings.PadPantrixUndo.buttons != 0 || !settings.PadSetouts.empty() ||
           settings.PadMarkCamp.buttons != 0;
}

extern Settings g_settings;

// Reads "Pantrix-config.json" in `pluginsFolder`. A missing file gives all defaults and logs
// nothing. Wrong content never throws and always leaves usable values, with one log line per
// problem: a file that is not a regular file, is larger than kMaxFileBytes, is not JSON or whose
// top level is not an object gives all defaults; a key of the wrong type, an integer outside the
// 32-bit signed range or a DefaultSetout outside 0..79 gives that key its default. An entry of
// SetoutKeys or PadSetouts that is not a chord, not a setout 0..79 or the same keys as a chord
// read before it, and a pad chord that is not one, is left out with one line. Creates and changes
// no file.
Settings ReadSettings(const std::filesystem::path& pluginsFolder);

// The file's top level object, or nothing: `problem` then says why (empty for a missing file).
// `textAfterValue`, when given, tells whether more than blanks follows the object (never read).
// Logs nothing.
std::optional<nlohmann::json> ParseSettingsObject(const std::filesystem::path& pluginsFolder,
                                                  std::string& problem,
                                                  bool* textAfterValue = nullptr);

// ReadSettings in two steps, for a caller that looks at the members as written. The file's top
// level object, or nothing when the file is missing (no log line) or unusable (one log line); one
// line more when text follows the object.
std::optional<nlohmann::json> ReadSettingsObject(const std::filesystem::path& pluginsFolder);
// The values from that object, with one log line per unusable member.
Settings SettingsFrom(const nlohmann::json& object);

// How an integer setting reads a member: any number truncated toward zero, or true/false as 1/0.
// Nothing for another type or a value outside the 32-bit signed range.
std::optional<std::int32_t> SettingsInteger(const nlohmann::json& value);

// The plug-in's configuration load from `pluginsFolder`: g_settings from the settings file, then
// g_currentSetout from the last setout file (logging "[Pantrix] NO PantrixLastSet.log" and creating
// it holding "0" when it cannot be opened, only the reader's line when it is unreadable, else
// "[Pantrix] PantrixLastSet " and the number), then
// g_supplyPointList and then g_campList, which a missing or unusable file leaves as they were.
// Each step reads its own file; none depends on another's result. With AutoRefill on and no camp
// in either list, one line says so.
void LoadConfigurationFrom(const std::filesystem::path& pluginsFolder);

// LoadConfigurationFrom(kPluginsFolder), relative to the working directory.
void LoadConfiguration();

// How many configuration loads have run: what was worked out from the settings or the supply
// point list is worked out again when it changes.
extern std::uint32_t g_configurationLoads;

}  // namespace pantrix
