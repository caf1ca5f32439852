// The current setout number and the file that keeps it between runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace pantrix {

// 0 until something sets it; the configuration load keeps it within 0..79.
extern std::int32_t g_currentSetout;

// What the last setout file holds.
struct LastSetoutFile {
    enum class Content {
        Missing,     // the file cannot be opened
        Blank,       // empty or only white space: the current number stays
        Setout,      // `setout` is the number to use, 0..79 (0 when no digit follows the sign)
        OutOfRange,  // a number outside 0..79, refused: the current number stays
        Unreadable,  // not a regular file, too large or UTF-16: not read, the current number stays
    };
    Content content = Content::Missing;
    std::int32_t setout = 0;
    // For OutOfRange: the number as written (sign and digits; very long ones shortened).
    std::string written;
};

// Reads "PantrixLastSet.log" in `pluginsFolder` the way the load does: a UTF-8 byte-order mark
// and white space skipped, an optional sign, decimal digits up to the first other byte; the rest
// is not read. Logs one line for a refused number and one for an unreadable file; never creates
// or changes the file (a missing file is only reported in the result).
LastSetoutFile ReadLastSetoutFile(const std::filesystem::path& pluginsFolder);

// Rewrites "PantrixLastSet.log" in `pluginsFolder` to hold `number` in decimal, with nothing before
// or after it. False when the file could not be written; logs nothing.
bool WriteLastSetout(const std::filesystem::path& pluginsFolder, std::int32_t number);

// Writes g_currentSetout to the last setout file under kPluginsFolder. A failure is silent.
void SaveLastSetout();

}  // namespace pantrix
