// A file written whole or not at all: the new bytes go to a temporary file beside it, which then
// takes the file's place in one step, so a crash or a full disk never leaves half a file.
#pragma once

#include <filesystem>
#include <string_view>

namespace pantrix::disk {

// The two steps, each a seam that tests replace to make the disk fail.
struct ReplaceSteps {
    // Creates or truncates `path` and writes all of `bytes` to it, flushed; false on any failure.
    bool (*writeNew)(const std::filesystem::path& path, std::string_view bytes);
    // Moves `from` over `to`, replacing it in one step; false when it could not.
    bool (*moveOver)(const std::filesystem::path& from, const std::filesystem::path& to);
};

// The system's own steps.
ReplaceSteps SystemReplaceSteps();

// Used by ReplaceFileWhole; tests set their own and put the system's back.
void SetReplaceSteps(const ReplaceSteps& steps);

// Writes `bytes` as the whole of `path`. On failure `path` is as it was and the temporary file is
// gone; false then.
bool ReplaceFileWhole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pantrix::disk
