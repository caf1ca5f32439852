/*
 * Turns a piece of the report stream into a line for people or a JSON line for scripts. KindOf
 * classifies the piece through ReadReport, and that kind picks the colour in DisplayLine and the
 * name in JsonLine. Both take the time as ready text, such as LocalTimeText makes, and escape the
 * piece before joining it in. No state of its own is kept between calls.
 */
#include "terminal/report_format.h"

#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "base/escape.h"
#include "base/report_reader.h"

namespace pantrix::tool {

ShownKind KindOf(const Piece& piece) {
    // Stray bytes are sorted out first, so ReadReport sees only pieces marked as reports.
    if (!piece.isReport) {
        return ShownKind::Stray;
    }
    switch (ReadReport(piece.text).kind) {
        case ReportKind::Refilled:
            return ShownKind::Result;
        case ReportKind::SetoutEmpty:
            return ShownKind::Empty;
        case ReportKind::TooFar:
            return ShownKind::TooFar;
        case ReportKind::Reloaded:
            return ShownKind::Reload;
        // A kind without a look of its own, such as Saved or Renamed, is shown as Other.
        default:
            return ShownKind::Other;
    }
}

std::string_view KindName(ShownKind kind) {
    switch (kind) {
        case ShownKind::Result:
            return "result";
        case ShownKind::Empty:
            return "empty";
        case ShownKind::TooFar:
            return "too-far";
        case ShownKind::Reload:
            return "reload";
        case ShownKind::Other:
            return "other";
        case ShownKind::Stray:
            break;
    }
    return "stray";
}

std::string LocalTimeText(std::chrono::system_clock::time_point when, bool withDate) {
    using namespace std::chrono;
    const std::time_t seconds = system_clock::to_time_t(when);
    // The milliseconds past the full second: 56789 ms gives 789. A time before 1970 can give a
    // negative remainder, which is printed as ".000" below.
    const auto millis = duration_cast<milliseconds>(when.time_since_epoch()).count() % 1000;
    // std::localtime shares one buffer; only the thread that runs the console calls it.
    const std::tm* local = std::localtime(&seconds);
    if (local == nullptr) {
        return "??:??:??";
    }
    char text[64];
    const std::size_t length =
        std::strftime(text, sizeof text, withDate ? "%Y-%m-%d %H:%M:%S" : "%H:%M:%S", local);
    char fraction[8];
    // Padded to three digits, so 7 ms reads ".007" and not ".7".
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(millis < 0 ? 0 : millis));
    return std::string(text, length) + fraction;
}

std::string ShownText(const Piece& piece) {
    if (piece.isReport) {
        return EscapeText(piece.text);
    }
    return "(bytes outside a report) " + EscapeText(piece.text);
}

std::string DisplayLine(const Piece& piece, std::string_view time, bool colour,
                        std::string_view answers) {
    const std::string line = "[" + std::string(time) + "] ";
    const std::string answered =
        answers.empty() ? std::string() : "  (for " + EscapeText(answers) + ")";
    const char* start = nullptr;
    switch (KindOf(piece)) {
        case ShownKind::Result:
            start = "\x1b[32m";  // green
            break;
        case ShownKind::Empty:
        case ShownKind::TooFar:
            start = "\x1b[33m";  // yellow
            break;
        default:
            break;
    }
    // The reset code comes before the answered command, so the colour covers the piece alone.
    if (colour && start != nullptr) {
        return line + start + ShownText(piece) + "\x1b[0m" + answered;
    }
    return line + ShownText(piece) + answered;
}

std::string JsonLine(const Piece& piece, std::string_view time, std::string_view answers) {
    // Built by hand to keep the fields in this order; the values are escaped by the library.
    using nlohmann::json;
    const auto value = [](std::string_view text) {
        // With `replace`, invalid UTF-8 becomes a replacement character; the default handler would
        // throw. The result already has its quotes.
        return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
    };
    // Stray bytes get no marker in the text here, unlike in ShownText; the kind "stray" tells them
    // apart.
    return "{\"time\":" + value(time) + ",\"text\":" + value(EscapeText(piece.text)) +
           ",\"kind\":" + value(KindName(KindOf(piece))) +
           (answers.empty() ? std::string() : ",\"for\":" + value(EscapeText(answers))) + "}";
}

}  // namespace pantrix::tool
