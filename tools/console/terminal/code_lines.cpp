#include "terminal/code_lines.h"

#include <cstddef>

namespace pantrix::tool {

namespace {

constexpr std::size_t kQuiet = 4;  // modules of light around the code, as readers need
constexpr const char* kUpper = "\u2580";
constexpr const char* kLower = "\u2584";
constexpr const char* kFull = "\u2588";
constexpr const char* kBlackOnWhite = "\x1b[30;107m";
constexpr const char* kPlain = "\x1b[0m";

}  // namespace

std::vector<std::string> CodeLines(const std::vector<std::string>& rows, bool colour) {
    std::vector<std::string> lines;
    if (rows.empty()) {
        return lines;
    }
    const std::size_t size = rows.size() + 2 * kQuiet;
    const auto dark = [&rows](std::size_t x, std::size_t y) {
        if (x < kQuiet || y < kQuiet || x >= rows.size() + kQuiet || y >= rows.size() + kQuiet) {
            return false;
        }
        const std::string& row = rows[y - kQuiet];
        return x - kQuiet < row.size() && row[x - kQuiet] == '1';
    };
    // With colour a cell's character is drawn in black on white; without, in the terminal's
    // light text on its dark background, so the character then marks the light modules.
    for (std::size_t y = 0; y < size; y += 2) {
        std::string line = colour ? kBlackOnWhite : "";
        for (std::size_t x = 0; x < size; ++x) {
            const bool top = dark(x, y) == colour;
            const bool bottom = (y + 1 < size ? dark(x, y + 1) : false) == colour;
            line += top && bottom ? kFull : top ? kUpper : bottom ? kLower : " ";
        }
        if (colour) {
            line += kPlain;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace pantrix::tool
