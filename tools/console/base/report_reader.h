// What a report is: the one reading of the plug-in's report texts that the pacing, the terminal
// and the page all use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pantrix::tool {

enum class ReportKind {
    Refilled,       // a refill landed: "Pantrix form SetN [name]"
    SetoutEmpty,    // the setout has no name (a refill's or a preview's answer)
    TooFar,         // too far from a supply point (a refill's or an undo's answer)
    TakingBack,     // the last refill is still being taken back
    Skipped,        // "<reason>, <run> skipped": a run that did not start
    Stopped,        // "..., <run> stopped, <what was left>": a run stopped halfway
    Undone,         // "Undo: back to before the ..."
    UndoRefused,    // the items changed since the refill
    NothingToUndo,  //
    Reloaded,       // the files were read again
    ListLine,       // "SetN [name] E entries, I items"
    ListEnd,        // "K setouts, current SetC"
    PreviewLine,    // "Preview SetN [name]: ..." or "Preview SetN continued: ..."
    PreviewEnd,     // "Preview SetN done: ..."
    SaveLoaded,     // "Loaded Save Slot N"
    CampMarked,
    CampListed,
    CampForgotten,
    Where,  // "Stage S at [x, y, z]: ..."
    Saved,
    Renamed,
    Copied,
    Restored,
    Other,
};

struct ReportReading {
    ReportKind kind = ReportKind::Other;
    // Each line of a run nobody asked for (a refill on arriving at a camp): it answers no command.
    bool arrival = false;
    // The setout of Refilled, Undone (of a refill), ListEnd (the current one), PreviewLine,
    // PreviewEnd, Saved, Renamed, Copied, Restored; the slot of SaveLoaded.
    std::optional<std::int64_t> number;
    std::string_view run;     // Skipped and Stopped: "refill", "undo", "list", "preview", ...
    std::string_view reason;  // Skipped: the message before ", <run> skipped"
    // Nothing the plug-in sends could go on from here: the report is whole without the next one.
    bool whole = false;
};

/// Reads a report's message (the bytes after "console ").
ReportReading ReadReport(std::string_view message);

/// A refill's outcome that did not land.
bool IsRefillRefusal(const ReportReading& reading);
/// Any line that says a run did not happen or did not finish.
bool IsRefusal(const ReportReading& reading);

}  // namespace pantrix::tool
