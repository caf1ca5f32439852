// A QR code as terminal lines: two modules a character cell, in half blocks.
#pragma once

#include <string>
#include <vector>

namespace pantrix::tool {

/// The lines that show `rows` ('1' a dark module, '0' a light one) with a quiet zone of 4
/// modules around. With `colour`, black on white whatever the terminal's own colours; without,
/// the terminal's text colour is the light, which reads right on a dark terminal.
std::vector<std::string> CodeLines(const std::vector<std::string>& rows, bool colour);

}  // namespace pantrix::tool
