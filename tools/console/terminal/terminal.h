// The few things the console needs from the terminal it runs in.
#pragma once

namespace pantrix::tool {

/// Prepares standard output for UTF-8 text and says whether it is a terminal that shows colour
/// escapes (on Windows, after turning their handling on).
bool PrepareTerminal();

}  // namespace pantrix::tool
