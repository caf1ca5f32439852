// The page's address as a QR code, for a phone's camera.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pantrix::tool {

/// The QR code of `text`, a row of modules per string, '1' dark and '0' light, without its quiet
/// zone; empty when the text does not fit in one.
std::vector<std::string> QrRows(std::string_view text);

}  // namespace pantrix::tool
