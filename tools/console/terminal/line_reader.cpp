/*
 * Reads one line byte by byte, consuming all of it but keeping at most `keep` bytes, so the next
 * call starts at the next line.
 */
#include "terminal/line_reader.h"

namespace pantrix::tool {

std::optional<std::string> ReadLineCapped(std::istream& in, std::size_t keep) {
    std::string line;
    bool any = false;
    for (;;) {
        const int c = in.get();
        if (c == std::istream::traits_type::eof()) {
            break;
        }
        any = true;
        if (c == '\n') {
            break;
        }
        if (line.size() < keep) {
            line += static_cast<char>(c);
        }
    }
    // An empty line gives an empty string; only the end of input gives none.
    if (!any) {
        return std::nullopt;
    }
    return line;
}

}  // namespace pantrix::tool
