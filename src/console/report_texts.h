// The reports that answer a command, spelled once for both ends of the link: the plug-in writes
// them from these parts and pantrix-console tells from them which command a report answers.
// Standard C++ only, like the command reader beside it.
#pragma once

#include <string>
#include <string_view>

namespace pantrix::report_text {

inline constexpr std::string_view kTag = "[Pantrix] ";

// A refill that landed: kRefilled, the setout number, " [", the setout's name, "]".
inline constexpr std::string_view kRefilled = "[Pantrix] Pantrix form Set";
inline constexpr std::string_view kSetoutEmpty = "[Pantrix] setout is empty";
inline constexpr std::string_view kTooFar = "[Pantrix] Too far away from supply point";
inline constexpr std::string_view kTakingBack =
    "[Pantrix] The last refill is still being taken back";
inline constexpr std::string_view kReload = "[Pantrix] [Console] Reoload Plugin";

// The save in play became known (a switch, or after the title screen): kLoadedSlot and the slot
// number ("[Pantrix] Loaded Save Slot 2"); what the console shows of the save is read again.
inline constexpr std::string_view kLoadedSlot = "[Pantrix] Loaded Save Slot ";

// What a run is called in the lines below.
inline constexpr std::string_view kRefill = "refill";
inline constexpr std::string_view kUndo = "undo";
inline constexpr std::string_view kList = "list";
inline constexpr std::string_view kPreview = "preview";

// A run that did not start: a reason, the run, kSkipped ("[Pantrix] Save data not readable, refill
// skipped").
inline constexpr std::string_view kSkipped = " skipped";
inline constexpr std::string_view kSaveNotReadable = "[Pantrix] Save data not readable, ";
inline constexpr std::string_view kSaveNotWritable = "[Pantrix] Save data not writable, ";
inline constexpr std::string_view kNotPlaying = "[Pantrix] Player not in a playable stage, ";
// From the title screen until a save's counter is seen moving with the player present.
inline constexpr std::string_view kNotKnown = "[Pantrix] Save in play not known yet, ";
inline constexpr std::string_view kStageNotReadable = "[Pantrix] Current stage not readable, ";
inline constexpr std::string_view kPositionNotReadable = "[Pantrix] Player position not readable, ";
// "[Pantrix] Setout 80 does not exist, refill skipped"
inline constexpr std::string_view kNoSuchSetout = "[Pantrix] Setout ";
inline constexpr std::string_view kDoesNotExist = " does not exist, ";

// A run stopped halfway: kTag, the part, then kChangedByGame and the run, or kNotWritten; then the
// run, kStopped and what was left ("[Pantrix] Storage could not be written, undo stopped, memory is
// back as it was").
inline constexpr std::string_view kChangedByGame = " changed by the game during the ";
inline constexpr std::string_view kNotWritten = " could not be written, ";
inline constexpr std::string_view kStopped = " stopped, ";

// Undo: kUndone, the setout number, " [", its name, "]"; or one of the refusals.
inline constexpr std::string_view kUndone = "[Pantrix] Undo: back to before the refill from Set";
inline constexpr std::string_view kUndoRefused =
    "[Pantrix] Undo refused: the items changed since the refill";
inline constexpr std::string_view kNothingToUndo = "[Pantrix] Nothing to undo";

// The list's closing line: kTag, the count, kListCount ("[Pantrix] 2 setouts, current Set5").
inline constexpr std::string_view kListCount = " setout";
// The preview's closing line: kPreviewOf, the setout number, kPreviewDone, the verdict.
inline constexpr std::string_view kPreviewOf = "[Pantrix] Preview Set";
inline constexpr std::string_view kPreviewDone = " done: ";

// The setout changes: the run names, and the line each one that landed ends with.
inline constexpr std::string_view kSave = "save";
inline constexpr std::string_view kRename = "rename";
inline constexpr std::string_view kCopy = "copy";
inline constexpr std::string_view kRestore = "restore";
// "[Pantrix] Saved carried items as Set7 [Kit]"
inline constexpr std::string_view kSaved = "[Pantrix] Saved carried items as Set";
// "[Pantrix] Renamed Set7 [Kit] to [Hunting]"
inline constexpr std::string_view kRenamed = "[Pantrix] Renamed Set";
// "[Pantrix] Copied Set7 [Kit] to Set9"
inline constexpr std::string_view kCopied = "[Pantrix] Copied Set";
// "[Pantrix] Restored Set7 [Kit] from PantrixBackups/slot1-20270105-141502.json"
inline constexpr std::string_view kRestored = "[Pantrix] Restored Set";
inline constexpr std::string_view kRestoredFrom = " from ";
// "[Pantrix] Setouts of save slot 1 backed up to PantrixBackups/slot1-20270105-141502.json"
inline constexpr std::string_view kBackedUp = "[Pantrix] Setouts of save slot ";
inline constexpr std::string_view kBackedUpTo = " backed up to ";
// Refusals of a setout change, each followed by the run and kSkipped.
inline constexpr std::string_view kBackupNotWritten = "[Pantrix] Backup could not be written, ";
inline constexpr std::string_view kNameTooLong = "[Pantrix] Name longer than 39 bytes, ";
inline constexpr std::string_view kNameControl = "[Pantrix] Name with control characters, ";
// "[Pantrix] Set7 has no name, save skipped"; "[Pantrix] No backup of Set7, restore skipped"
inline constexpr std::string_view kSetTag = "[Pantrix] Set";
inline constexpr std::string_view kHasNoName = " has no name, ";
inline constexpr std::string_view kNoBackup = "[Pantrix] No backup of Set";
// Undo of a setout change: kUndoneBefore, the run's undo words ("the save to Set7 [Kit]"), or the
// refusal "[Pantrix] Undo refused: Set7 changed since the save".
inline constexpr std::string_view kUndoneBefore = "[Pantrix] Undo: back to before ";
inline constexpr std::string_view kUndoEditRefused = "[Pantrix] Undo refused: Set";
inline constexpr std::string_view kChangedSince = " changed since the ";
// A setout change stopped halfway names the setout it wrote: "[Pantrix] Setout 7 changed by the
// game during the save, save stopped, memory is back as it was".
inline constexpr std::string_view kSetoutSubject = "[Pantrix] Setout ";
// Camps. The runs: "camp" (camp here), "forget" (camp forget), "where".
inline constexpr std::string_view kCamp = "camp";
inline constexpr std::string_view kForget = "forget";
inline constexpr std::string_view kWhere = "where";
// kCampMarked, the stage, kAt, the point ("[1250.0, 35.5, -800.0]").
inline constexpr std::string_view kCampMarked = "[Pantrix] Camp marked: stage ";
inline constexpr std::string_view kCampForgotten = "[Pantrix] Camp forgotten: stage ";
// kCampListed, the stage, kAt, the listed point, kIsInReach. Nothing is written.
inline constexpr std::string_view kCampListed = "[Pantrix] Camp already listed: stage ";
inline constexpr std::string_view kIsInReach = " is in reach";
inline constexpr std::string_view kAt = " at ";
// The answer to where: kStage, the stage, kAt, the player's position, then one of the endings.
inline constexpr std::string_view kStage = "[Pantrix] Stage ";
inline constexpr std::string_view kCampInReach = ": camp in reach";
// kNearestCamp, the distance, kUnitsAway, Range, ")".
inline constexpr std::string_view kNearestCamp = ": nearest camp ";
inline constexpr std::string_view kUnitsAway = " units away (Range ";
inline constexpr std::string_view kNoCampListed = ": no camp listed";
inline constexpr std::string_view kNoRuleHere = ": no supply point rule here";
// After kTooFar: kNearestCampOf, the stage, " is ", the distance, kUnitsAway, Range, ")"; or
// kStage, the stage, kNoCampHint.
inline constexpr std::string_view kNearestCampOf = "[Pantrix] Nearest camp of stage ";
inline constexpr std::string_view kNoCampHint =
    " has no camp listed: at a camp, camp here marks it";
// Refusals, followed by the run and kSkipped. kNoRuleInStage is followed by the stage and ", ";
// kStage by the stage, " has ", the count and kMarkedCamps.
inline constexpr std::string_view kNoRuleInStage = "[Pantrix] No supply point rule in stage ";
inline constexpr std::string_view kMarkedCamps = " marked camps, ";
inline constexpr std::string_view kNoMarkedCamp = "[Pantrix] No marked camp in reach, ";
inline constexpr std::string_view kCampInList =
    "[Pantrix] The camp in reach is in StageCoordList.json, ";
inline constexpr std::string_view kCampsNotWritten =
    "[Pantrix] PantrixCamps.json could not be written, ";
inline constexpr std::string_view kCampsUnreadable =
    "[Pantrix] PantrixCamps.json is not a camp list Pantrix can read, ";
// A run that nobody asked for (a refill on arriving at a camp) puts this after kTag of each of its
// lines: "[Pantrix] Arrived at camp: Pantrix form Set5 [Kit]".
inline constexpr std::string_view kArrivalLead = "Arrived at camp: ";

// The preview's verdict on a refill here, the last part of its closing line.
inline constexpr std::string_view kVerdictAllowed = "a refill is allowed here";
inline constexpr std::string_view kVerdictNotKnown =
    "a refill would be skipped here: save in play not known yet";
inline constexpr std::string_view kVerdictNotPlaying =
    "a refill would be skipped here: player not in a playable stage";
inline constexpr std::string_view kVerdictTakingBack =
    "a refill would be refused here: the last refill is still being taken back";
inline constexpr std::string_view kVerdictTooFar =
    "a refill would be refused here: too far away from supply point";
inline constexpr std::string_view kVerdictStageNotReadable =
    "a refill would be skipped here: current stage not readable";
inline constexpr std::string_view kVerdictPositionNotReadable =
    "a refill would be skipped here: player position not readable";
inline constexpr std::string_view kVerdictNotWritable =
    "a refill would be skipped here: save data not writable";
inline constexpr std::string_view kPreviewRules[] = {
    kVerdictAllowed, kVerdictNotKnown,         kVerdictNotPlaying,          kVerdictTakingBack,
    kVerdictTooFar,  kVerdictStageNotReadable, kVerdictPositionNotReadable, kVerdictNotWritable,
};
// What a stopped run left, the last part of its line.
inline constexpr std::string_view kMemoryBack = "memory is back as it was";
inline constexpr std::string_view kLeftChanged = " left changed";

inline std::string Skipped(std::string_view reason, std::string_view run) {
    std::string line(reason);
    line.append(run).append(kSkipped);
    return line;
}

}  // namespace pantrix::report_text
