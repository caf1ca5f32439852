// Reading typed lines without holding a line of any length.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>

namespace pantrix::tool {

/// The next line without its line end, or nothing at the end of input. Of a longer line only the
/// first `keep` bytes are kept (the rest is read and dropped), so the caller still sees that it
/// was too long.
std::optional<std::string> ReadLineCapped(std::istream& in, std::size_t keep);

}  // namespace pantrix::tool
