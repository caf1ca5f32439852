// Showing untrusted text on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace pantrix::tool {

/// The text with everything that could drive a terminal or is not UTF-8 written as "\xNN" for
/// each byte: C0 and C1 control characters, DEL and bytes of invalid UTF-8 (overlong forms and
/// surrogates included). A backslash becomes "\\", so the escaped text can be read back exactly.
std::string EscapeText(std::string_view text);

}  // namespace pantrix::tool
