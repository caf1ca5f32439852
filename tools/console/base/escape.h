// Showing untrusted text on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace pantrix::tool {

/// The text with everything that could drive a terminal, hide or reorder text, or is not UTF-8
/// written as "\xNN" for each byte: C0 and C1 control characters, DEL, invisible format
/// characters (bidirectional controls, zero-width characters, the byte order mark and the like)
/// and bytes of invalid UTF-8 (overlong forms and surrogates included). A backslash becomes
/// "\\", so the escaped text can be read back exactly.
std::string EscapeText(std::string_view text);

/// As EscapeText, but a backslash stays as it is: for text that should have been escaped once
/// already (what a console answers to "send") and must only be made safe to show. Text that
/// EscapeText wrote comes back unchanged.
std::string EscapeUnsafe(std::string_view text);

/// A line of valid JSON made safe to show, still valid and with the same meaning: what
/// EscapeText would escape becomes a "\uXXXX" escape, and control characters between values
/// (tabs, carriage returns) become blanks. A line without such characters comes back unchanged.
std::string EscapeJsonLine(std::string_view json);

}  // namespace pantrix::tool
