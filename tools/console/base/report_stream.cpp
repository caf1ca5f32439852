#include "base/report_stream.h"

#include <algorithm>

#include "base/report_reader.h"

namespace pantrix::tool {

namespace {

// The bytes may end with the first part of the next report's start.
bool EndsInPartialStart(std::string_view bytes) {
    for (std::size_t n = 1; n < kReportStart.size() && n < bytes.size(); ++n) {
        if (bytes.ends_with(kReportStart.substr(0, n))) {
            return true;
        }
    }
    return false;
}

Piece MakePiece(std::string_view bytes) {
    const bool isReport = bytes.starts_with(kReportStart);
    if (isReport) {
        bytes.remove_prefix(kReportPrefix.size());
    }
    return Piece{isReport, std::string(bytes)};
}

// Notes what a list handed out says about its closing line.
void Noted(ReportStream& stream, const Piece& piece) {
    if (!piece.isReport) {
        return;
    }
    const ReportReading reading = ReadReport(piece.text);
    if (reading.kind == ReportKind::ListLine && reading.whole) {
        stream.listedCurrent = reading.number;
    } else if (reading.kind == ReportKind::ListEnd) {
        stream.listedCurrent.reset();
    }
}

void HandOut(ReportStream& stream, std::vector<Piece>& pieces, std::string_view bytes) {
    pieces.push_back(MakePiece(bytes));
    Noted(stream, pieces.back());
}

bool WholeAtReceiveEnd(const ReportStream& stream, std::string_view pending) {
    if (!pending.starts_with(kReportStart) || EndsInPartialStart(pending)) {
        return false;
    }
    const ReportReading reading = ReadReport(MessageOf(pending));
    return reading.whole || (reading.kind == ReportKind::ListEnd && stream.listedCurrent &&
                             reading.number == stream.listedCurrent);
}

}  // namespace

std::vector<Piece> TakeBytes(ReportStream& stream, std::string_view bytes) {
    std::vector<Piece> pieces;
    std::string& pending = stream.pending;
    pending.append(bytes);
    for (;;) {
        // A start at 0 is the report in progress; its end is the next start after it.
        const std::size_t from =
            std::max<std::size_t>(stream.searchFrom, pending.starts_with(kReportStart) ? 1 : 0);
        const std::size_t next = pending.find(kReportStart, from);
        if (next == std::string::npos) {
            // A start may straddle this read and the next one.
            const std::size_t keep = kReportStart.size() - 1;
            stream.searchFrom = pending.size() > keep ? pending.size() - keep : 0;
            break;
        }
        if (next > 0) {
            HandOut(stream, pieces, std::string_view(pending).substr(0, next));
            pending.erase(0, next);
        }
        stream.searchFrom = 0;
    }
    // The plug-in writes each report in one piece: a report that reads as whole at the end of
    // what one receive returned is complete, and waits for no next start or quiet time.
    if (WholeAtReceiveEnd(stream, pending)) {
        HandOut(stream, pieces, pending);
        pending.clear();
        stream.searchFrom = 0;
    } else if (pending.size() > stream.limit) {
        // Keep the bytes that may begin a start; the rest goes out now.
        const std::size_t cut = pending.size() - (kReportStart.size() - 1);
        HandOut(stream, pieces, std::string_view(pending).substr(0, cut));
        pending.erase(0, cut);
        stream.searchFrom = 0;
    }
    return pieces;
}

std::vector<Piece> Flush(ReportStream& stream) {
    std::vector<Piece> pieces;
    if (!stream.pending.empty()) {
        HandOut(stream, pieces, stream.pending);
    }
    stream.pending.clear();
    stream.searchFrom = 0;
    return pieces;
}

}  // namespace pantrix::tool
