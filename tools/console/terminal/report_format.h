// How a piece of the report stream is shown to people, scripts and the log file.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/report_stream.h"

namespace pantrix::tool {

enum class ShownKind { Result, Empty, TooFar, Reload, Other, Stray };

/// How a piece is shown, from the one reading of reports.
ShownKind KindOf(const Piece& piece);

/// "result", "empty", "too-far", "reload", "other" or "stray", as in the JSON output.
std::string_view KindName(ShownKind kind);

/// Local time as "2024-05-01 12:34:56.789" (`withDate`) or "12:34:56.789".
std::string LocalTimeText(std::chrono::system_clock::time_point when, bool withDate);

/// One line for people: "[12:34:56.789] [Pantrix] ...", escaped, coloured by kind when asked,
/// and followed by "  (for pantrix set 5)" when it answers that command.
std::string DisplayLine(const Piece& piece, std::string_view time, bool colour,
                        std::string_view answers = {});

/// One JSON object without line end: {"time":...,"text":...,"kind":...} and "for" with the
/// command it answers. The text is the escaped text, so that it stays valid UTF-8 and keeps every
/// byte.
std::string JsonLine(const Piece& piece, std::string_view time, std::string_view answers = {});

/// The text of a piece as shown everywhere: the message, or the stray bytes marked as such.
std::string ShownText(const Piece& piece);

}  // namespace pantrix::tool
