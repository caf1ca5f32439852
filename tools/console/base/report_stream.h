// Splitting the plug-in's report stream into reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pantrix::tool {

// Every report is "console " and then a message that starts with the plug-in's tag. A message may
// itself contain "console ", so only the prefix followed by the tag counts as a start.
inline constexpr std::string_view kReportPrefix = "console ";
inline constexpr std::string_view kReportStart = "console [Pantrix] ";

/// One piece of the stream: a report (its message, without "console ") or bytes that arrived
/// outside any report. Joining the pieces of a stream in order gives back its bytes.
struct Piece {
    bool isReport = false;
    std::string text;

    bool operator==(const Piece&) const = default;
};

/// Bytes received but not yet known to form a whole piece.
struct ReportStream {
    std::string pending;
    std::size_t searchFrom = 0;  // where the next search for a start may begin
    // Above this, pending bytes are handed out even though their end is not certain, so that a
    // peer without report starts cannot grow memory without bound.
    std::size_t limit = 64 * 1024;
    // The setout the list in progress marked " (current)": its closing line names the same one,
    // so "current Set7" is whole once "Set7 ... (current)" came, though "Set75" would go on.
    std::optional<std::int64_t> listedCurrent;
};

/// Adds the bytes of one receive and returns the pieces whose end is now certain: a report ends
/// where the next one starts, or at the end of the receive when its text cannot go on.
std::vector<Piece> TakeBytes(ReportStream& stream, std::string_view bytes);

/// Hands out everything pending, for when the stream has been quiet or the connection has ended.
std::vector<Piece> Flush(ReportStream& stream);

/// The message of a report without its "console " prefix.
inline std::string_view MessageOf(std::string_view report) {
    return report.substr(kReportPrefix.size());
}

}  // namespace pantrix::tool
