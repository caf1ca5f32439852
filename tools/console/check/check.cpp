/*
 * Reads a game folder's settings, last setout and two camp lists with the plug-in's own readers,
 * and prints what they yield and what is wrong with it. RunCheck takes the files in turn and
 * passes one Findings along, which prints and counts the trouble. Problems arrive as log lines
 * that takeLog drains, while warnings come from comparing the raw settings with the values read.
 * The settings and both lists return to RunCheck because its AutoRefill check needs all three. The
 * two counts then choose the closing line and the exit code.
 */
#include "check/check.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/commands.h"
#include "base/escape.h"
#include "check/settings_warnings.h"
#include "config/camp_list.h"
#include "config/file_text.h"
#include "config/files.h"
#include "config/last_setout.h"
#include "config/settings.h"
#include "config/supply_points.h"
#include "game/memory_map.h"

namespace pantrix::tool {

namespace {

// The generic form has forward slashes on Windows too. u8string holds char8_t, hence the cast; the
// temporary string lives until the call has returned, so the pointer stays valid for it.
std::string PathText(const std::filesystem::path& path) {
    return EscapeText(reinterpret_cast<const char*>(path.generic_u8string().c_str()));
}

// Whatever it is: a folder or a named pipe in a file's place is the readers' problem to report.
bool Exists(const std::filesystem::path& path) {
    return NameTaken(path);
}

// %g gives six significant digits and drops trailing zeros: 120.5 prints as 120.5, 1234567 as
// 1.23457e+06. The longest such text fits the buffer easily.
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// The max matters because resize alone would cut a text longer than the width; such a text comes
// back unchanged.
std::string Padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

// Prints the problems the last reader logged and the warnings of the checks, and counts them.
class Findings {
  public:
    Findings(const ConsoleOutput& output, const TakeLogLines& takeLog)
        : output_(output), takeLog_(takeLog) {}

    // Taking the lines also empties the log, so each is printed and counted once. One file can add
    // several problems, one for each line.
    void CollectProblems() {
        for (const std::string& line : takeLog_()) {
            output_.out("  problem: " + EscapeText(line));
            ++problems_;
        }
    }
    void Problem(const std::string& text) {
        output_.out("  problem: " + EscapeText(text));
        ++problems_;
    }
    // Counted apart from the problems because the plug-in logs nothing about these, and the
    // closing line has to say so.
    void Warn(const std::string& text) {
        output_.out("  warning: " + EscapeText(text));
        ++warnings_;
    }
    int Problems() const { return problems_; }
    int Warnings() const { return warnings_; }

  private:
    // Both are references, so the arguments of RunCheck must outlive this object.
    const ConsoleOutput& output_;
    const TakeLogLines& takeLog_;
    int problems_ = 0;
    int warnings_ = 0;
};

// Only 1 is singular: "1 problem", but "0 problems" and "2 problems".
std::string Count(int count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

Settings CheckSettings(const std::filesystem::path& folder, const ConsoleOutput& output,
                       Findings& findings) {
    const bool found = Exists(folder / kSettingsFileName);
    output.out(std::string(kSettingsFileName) +
               (found ? "" : ": not found, so every setting has its default"));
    const std::optional<nlohmann::json> object = ReadSettingsObject(folder);
    // With no object to read from, the lines below show the defaults.
    const Settings settings = object ? SettingsFrom(*object) : Settings();
    // Width 18 leaves one space after the longest names, such as KeyPantrixDefault with 17
    // letters. A longer name would run into its value unless the width grows too.
    const auto show = [&output](const char* name, const std::string& value) {
        output.out("  " + Padded(name, 18) + value);
    };
    show("NoStock", settings.NoStock ? "true" : "false");
    show("LimitRange", settings.LimitRange ? "true" : "false");
    show("Range", std::to_string(settings.Range));
    show("KeyPantrix", std::to_string(settings.KeyPantrix));
    show("KeyPantrixDefault", std::to_string(settings.KeyPantrixDefault));
    show("DefaultSetout", std::to_string(settings.DefaultSetout));
    show("KeyPantrixUndo", settings.KeyPantrixUndo == 0 ? "0 (no undo key)"
                                                        : std::to_string(settings.KeyPantrixUndo));
    show("ConsoleReconnect", settings.ConsoleReconnect ? "true" : "false");
    // One line per chord, the setting's name on the first.
    const auto showChords = [&show](const char* name, const auto& chords) {
        if (chords.empty()) {
            show(name, "none");
        }
        // Two chords give the name with the first and 18 blanks before the second, so the values
        // stay in one column. An empty list has printed "none" and skips this loop.
        for (std::size_t i = 0; i < chords.size(); ++i) {
            show(i == 0 ? name : "",
                 chords[i].chord.text + " -> setout " + std::to_string(chords[i].setout));
        }
    };
    // A chord without buttons is an unset one, so its text is not consulted.
    const auto padChord = [](const PadChord& chord) {
        return chord.buttons == 0 ? std::string("none") : chord.text;
    };
    showChords("SetoutKeys", settings.SetoutKeys);
    show("PadPantrix", padChord(settings.PadPantrix));
    show("PadPantrixDefault", padChord(settings.PadPantrixDefault));
    show("PadPantrixUndo", padChord(settings.PadPantrixUndo));
    showChords("PadSetouts", settings.PadSetouts);
    show("KeyMarkCamp",
         settings.KeyMarkCamp.key == 0 ? std::string("none") : settings.KeyMarkCamp.text);
    show("PadMarkCamp", padChord(settings.PadMarkCamp));
    show("KeysAnyWindow", settings.KeysAnyWindow ? "true" : "false");
    show("AutoRefill", settings.AutoRefill ? "true" : "false");
    show("Sound", settings.Sound ? "true" : "false");
    // Collected after the values and before the warnings, so that what the reader logged stands
    // under the settings it concerns.
    findings.CollectProblems();
    // The warnings need the raw object beside the settings: a fraction in the file is no longer
    // visible in the integer read from it.
    if (object) {
        for (const std::string& warning : SettingsWarnings(*object, settings)) {
            findings.Warn(warning);
        }
    }
    return settings;
}

void CheckLastSetout(const std::filesystem::path& folder, const ConsoleOutput& output,
                     Findings& findings) {
    const LastSetoutFile last = ReadLastSetoutFile(folder);
    const std::string name = kLastSetoutFileName;
    switch (last.content) {
        case LastSetoutFile::Content::Missing:
            output.out(name +
                       ": not found; the plug-in will create it holding 0 and start with "
                       "setout 0");
            break;
        case LastSetoutFile::Content::Blank:
            output.out(name + ": holds no number, so the plug-in starts with setout 0");
            break;
        case LastSetoutFile::Content::Setout:
            output.out(name + ": last setout " + std::to_string(last.setout));
            break;
        // The text comes straight from the file, so it is escaped before it is printed.
        case LastSetoutFile::Content::OutOfRange:
            output.out(name + ": holds " + EscapeText(last.written) +
                       ", which is no setout (0 to 79); the plug-in keeps setout 0");
            break;
        case LastSetoutFile::Content::Unreadable:
            output.out(name + ": not read, so the plug-in starts with setout 0");
            break;
    }
    // The cases break instead of returning, so the reader's lines are collected whichever one
    // applied.
    findings.CollectProblems();
}

// One of the two camp lists, read as the plug-in reads it: its stages' points, and its problems.
// The list the plug-in would use, or null.
nlohmann::json CheckPointList(const std::filesystem::path& folder, const ConsoleOutput& output,
                              Findings& findings, const char* fileName,
                              std::optional<nlohmann::json> (*read)(const std::filesystem::path&),
                              const char* missing) {
    const std::string name = fileName;
    const bool found = Exists(folder / fileName);
    const std::optional<nlohmann::json> list = read(folder);
    if (!found) {
        output.out(name + ": not found; " + missing);
        // This becomes a JSON null, not a null pointer: the caller gets a json value on each path.
        return nullptr;
    }
    if (!list) {
        output.out(name + ": not used");
        findings.CollectProblems();
        return nullptr;
    }
    // The lines are held back because the summary above them needs totals known only after the
    // loop.
    std::vector<std::string> stages;
    std::size_t points = 0;
    // Both ends are included. Walking the known stages, not the file's keys, prints them in
    // ascending order and leaves other keys out.
    for (std::uint32_t stage = host_map::kFirstCampStage; stage <= host_map::kLastCampStage;
         ++stage) {
        const std::string key = StageKey(stage);
        // An absent stage gets no line, but one listed without points does and counts as a stage:
        // one stage with 3 points and one with none give "2 stages, 3 supply points".
        if (!list->contains(key)) {
            continue;
        }
        const std::vector<SupplyPoint> stagePoints = SupplyPointsForStage(*list, stage);
        std::string line = "  stage " + std::to_string(stage) + ":";
        if (stagePoints.empty()) {
            line += " no supply points";
        }
        for (const SupplyPoint& point : stagePoints) {
            line += " (" + Number(point.x) + ", " + Number(point.y) + ", " + Number(point.z) + ")";
        }
        points += stagePoints.size();
        stages.push_back(line);
    }
    output.out(name + ": " + std::to_string(stages.size()) + " stages, " + std::to_string(points) +
               " supply points");
    for (const std::string& line : stages) {
        output.out(line);
    }
    findings.CollectProblems();
    return *list;
}

}  // namespace

int RunCheck(const std::filesystem::path& gameFolder, const ConsoleOutput& output,
             const TakeLogLines& takeLog) {
    const std::filesystem::path folder = gameFolder / kPluginsFolder;
    // With an error code the test does not throw: a missing path, a plain file or a failed query
    // all end in the message below.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        output.err("There is no " + std::string(kPluginsFolder) + " folder in " +
                   PathText(gameFolder) + ": give the game folder (the one with the game's .exe).");
        return 1;
    }
    output.out("The plug-in's files in " + PathText(folder) + ":");
    takeLog();  // nothing before the readers counts
    Findings findings(output, takeLog);
    const Settings settings = CheckSettings(folder, output, findings);
    CheckLastSetout(folder, output, findings);
    const nlohmann::json list =
        CheckPointList(folder, output, findings, kSupplyPointFileName, &ReadSupplyPointList,
                       "only the camps you mark are used (camp here)");
    const nlohmann::json camps =
        CheckPointList(folder, output, findings, kCampFileName, &ReadCampList,
                       "no camp marked yet; at a camp, camp here marks it");
    // The plug-in logs this one at its load.
    if (settings.AutoRefill && !ListsCampPoints(list) && !ListsCampPoints(camps)) {
        // No single reader can notice this, as it takes the settings and both lists together, so
        // it is added here by hand. Camp points in either list are enough to prevent it.
        findings.Problem(kAutoRefillWithoutCamp);
    }
    // The counts are read only now, after the last check that can add to them.
    const int problems = findings.Problems();
    const int warnings = findings.Warnings();
    if (problems == 0 && warnings == 0) {
        output.out("No problems found.");
        return 0;
    }
    // Both counts at zero returned above, so here there is at least one problem.
    if (warnings == 0) {
        output.out(Count(problems, "problem") +
                   " found; the plug-in logs the same in the loader's log.");
    } else if (problems == 0) {
        output.out(Count(warnings, "warning") +
                   " found; the plug-in uses these values as shown and logs nothing about them.");
    } else {
        output.out(Count(problems, "problem") + " and " + Count(warnings, "warning") +
                   " found; the plug-in logs the problems in the loader's log, not the warnings.");
    }
    // Warnings alone give 1 as well: 2 problems and 1 warning print "2 problems and 1 warning
    // found" and return the same code as a single warning.
    return 1;
}

}  // namespace pantrix::tool
