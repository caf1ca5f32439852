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

// A run that nobody asked for (a refill on arriving at a camp) puts this after kTag of each of its
// lines: "[Pantrix] Arrived at camp: Pantrix form Set5 [Kit]".
inline constexpr std::string_view kArrivalLead = "Arrived at camp: ";

// The save the game plays changed: kLoadedSaveSlot and the slot number.
inline constexpr std::string_view kLoadedSaveSlot = "[Pantrix] Loaded Save Slot ";

// The preview's verdict on a refill here, the last part of its closing line.
inline constexpr std::string_view kPreviewRules[] = {
    "a refill is allowed here",
    "a refill would be skipped here: player not in a playable stage",
    "a refill would be refused here: the last refill is still being taken back",
    "a refill would be refused here: too far away from supply point",
    "a refill would be skipped here: current stage not readable",
    "a refill would be skipped here: player position not readable",
    "a refill would be skipped here: save data not writable",
};
// What a stopped run left, the last part of its line.
inline constexpr std::string_view kMemoryBack = "memory is back as it was";
inline constexpr std::string_view kLeftChanged = " left changed";

// Camps: kCampMarked, "stage 105 at [1250.0, 35.5, -800.0]"; kCampListed and kCampForgotten the
// same way. "where" answers kStageAt, the stage, " at [x, y, z]: " and whether a camp is in reach.
inline constexpr std::string_view kCampMarked = "[Pantrix] Camp marked: ";
inline constexpr std::string_view kCampListed = "[Pantrix] Camp already listed: ";
inline constexpr std::string_view kCampForgotten = "[Pantrix] Camp forgotten: ";
inline constexpr std::string_view kStageAt = "[Pantrix] Stage ";
inline constexpr std::string_view kCamp = "camp";
inline constexpr std::string_view kWhere = "where";

// Setouts written by the console's commands: "[Pantrix] Saved carried items as Set7 [Kit]",
// "[Pantrix] Renamed Set7 [Kit] to [Hunting]", kCopied and kRestored likewise; an undo of one of
// them is kUndoBackTo and what it undid.
inline constexpr std::string_view kSavedAs = "[Pantrix] Saved carried items as Set";
inline constexpr std::string_view kRenamed = "[Pantrix] Renamed Set";
inline constexpr std::string_view kCopied = "[Pantrix] Copied Set";
inline constexpr std::string_view kRestored = "[Pantrix] Restored Set";
inline constexpr std::string_view kUndoBackTo = "[Pantrix] Undo: back to before the ";
inline constexpr std::string_view kSave = "save";
inline constexpr std::string_view kRename = "rename";

inline std::string Skipped(std::string_view reason, std::string_view run) {
    std::string line(reason);
    line.append(run).append(kSkipped);
    return line;
}

}  // namespace pantrix::report_text
