#include "base/report_stream.h"

#include <algorithm>

namespace pantrix::tool {

namespace {

Piece MakePiece(std::string_view bytes) {
    const bool isReport = bytes.starts_with(kReportStart);
    if (isReport) {
        bytes.remove_prefix(kReportPrefix.size());
    }
    return Piece{isReport, std::string(bytes)};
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
            pieces.push_back(MakePiece(std::string_view(pending).substr(0, next)));
            pending.erase(0, next);
        }
        stream.searchFrom = 0;
    }
    if (pending.size() > stream.limit) {
        // Keep the bytes that may begin a start; the rest goes out now.
        const std::size_t cut = pending.size() - (kReportStart.size() - 1);
        pieces.push_back(MakePiece(std::string_view(pending).substr(0, cut)));
        pending.erase(0, cut);
        stream.searchFrom = 0;
    }
    return pieces;
}

std::vector<Piece> Flush(ReportStream& stream) {
    std::vector<Piece> pieces;
    if (!stream.pending.empty()) {
        pieces.push_back(MakePiece(stream.pending));
    }
    stream.pending.clear();
    stream.searchFrom = 0;
    return pieces;
}

}  // namespace pantrix::tool
