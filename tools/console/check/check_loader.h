// The loader's names for "check": the plug-in's readers log through them, and the lines are kept.
#pragma once

#include <string>
#include <vector>

namespace pantrix::tool {

/// The lines logged since the last call.
std::vector<std::string> TakeCheckLogLines();

}  // namespace pantrix::tool
