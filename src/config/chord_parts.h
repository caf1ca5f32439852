// The words of a chord as a player writes it: names joined by '+', any case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pantrix {

// The parts between the '+' signs, blanks around each removed. "Ctrl + F1" gives "Ctrl", "F1";
// "Ctrl++F1" gives an empty part, which every chord refuses.
std::vector<std::string_view> ChordParts(std::string_view chord);

// ASCII comparison without regard to case.
bool SameName(std::string_view a, std::string_view b);

// `text` for a log line: at most 40 bytes, bytes outside printable ASCII as <0xNN>.
std::string QuotedChord(std::string_view text);

}  // namespace pantrix
