// The page itself: one HTML file with its style and script, built into the program.
#pragma once

#include <string_view>

namespace pantrix::tool {

std::string_view PageHtml();

}  // namespace pantrix::tool
