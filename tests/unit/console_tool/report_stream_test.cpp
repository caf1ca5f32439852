/*
 * Feeds byte chunks into a ReportStream, as reads from a connection would, and compares the pieces
 * that come out with a written list. TakeBytes returns what is already certain and leaves the rest
 * in the stream; Flush then plays the quiet time and hands out what was still held. The table
 * cases go through SplitReads with the same bytes cut in different ways, while the single tests
 * call both functions themselves to check when a piece appears. State lives in the stream between
 * calls, so each test or split makes its own.
 */
#include "base/report_stream.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pantrix::tool {

// gtest finds this by argument-dependent lookup, so it stands in Piece's own namespace: inside the
// unnamed one below it would be passed over.
void PrintTo(const Piece& piece, std::ostream* os) {
    *os << (piece.isReport ? "report \"" : "stray \"") << piece.text << "\"";
}

namespace {

// The text begins at the "[Pantrix]" tag: a report comes out without the "console " before it, and
// Joined puts that back.
Piece Report(std::string text) {
    return Piece{true, std::move(text)};
}
Piece Stray(std::string text) {
    return Piece{false, std::move(text)};
}

// Undoes the split so that a test can compare with the bytes sent: Report(kEmpty) becomes "console
// [Pantrix] setout is empty", and a stray piece is added unchanged.
std::string Joined(const std::vector<Piece>& pieces) {
    std::string bytes;
    for (const Piece& piece : pieces) {
        bytes += (piece.isReport ? std::string(kReportPrefix) : std::string()) + piece.text;
    }
    return bytes;
}

// All pieces of one connection: the bytes in the given reads, then the quiet time.
std::vector<Piece> SplitReads(const std::vector<std::string>& reads) {
    ReportStream stream;
    std::vector<Piece> pieces;
    for (const std::string& read : reads) {
        for (Piece& piece : TakeBytes(stream, read)) {
            pieces.push_back(std::move(piece));
        }
    }
    // Must follow the last read: a report that could still go on, such as "[Pantrix] something
    // new", comes out only here.
    for (Piece& piece : Flush(stream)) {
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

struct SplitCase {
    const char* name;
    std::string bytes;
    std::vector<Piece> pieces;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kResult = "[Pantrix] Pantrix form Set5 [Hunting]";
const std::string kTooFar = "[Pantrix] Too far away from supply point";
const std::string kEmpty = "[Pantrix] setout is empty";
// The array keeps its size past the inner NUL: 34 bytes and the terminator, so sizeof is 35 and
// kOddName gets 34. Built from a plain pointer, the string would stop after 30 bytes, at "[a".
constexpr char kOddNameBytes[] = "[Pantrix] Pantrix form Set1 [a\0b\xff]";
const std::string kOddName(kOddNameBytes, sizeof kOddNameBytes - 1);

// Stands below the strings it uses, since globals of one source file are initialized from top to
// bottom. The rows fix what counts as a start: "console " with the tag right behind it. So
// "[console stuff]" stays inside its report, and of "junk console console [Pantrix]" the first
// "console " stays stray.
const SplitCase kSplitCases[] = {
    {"one_report", "console " + kTooFar, {Report(kTooFar)}},
    {"two_joined", "console " + kResult + "console " + kEmpty, {Report(kResult), Report(kEmpty)}},
    {"three_joined",
     "console " + kEmpty + "console " + kTooFar + "console " + kResult,
     {Report(kEmpty), Report(kTooFar), Report(kResult)}},
    {"console_inside_setout_name",
     "console [Pantrix] Pantrix form Set7 [console stuff]console " + kEmpty,
     {Report("[Pantrix] Pantrix form Set7 [console stuff]"), Report(kEmpty)}},
    {"name_ends_in_console_blank",
     "console [Pantrix] Pantrix form Set7 [my console ]console " + kEmpty,
     {Report("[Pantrix] Pantrix form Set7 [my console ]"), Report(kEmpty)}},
    {"garbage_before_first_report",
     "\x16\x03\x01junk console console " + kEmpty,
     {Stray("\x16\x03\x01junk console "), Report(kEmpty)}},
    {"only_garbage", "GET / HTTP/1.1\r\n\r\n", {Stray("GET / HTTP/1.1\r\n\r\n")}},
    {"partial_start_then_quiet", "console [Pan", {Stray("console [Pan")}},
    {"empty_message_after_tag", "console [Pantrix] ", {Report("[Pantrix] ")}},
    {"nul_and_invalid_utf8_kept",
     "console " + kOddName + "console " + kEmpty,
     {Report(kOddName), Report(kEmpty)}},
};

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, InOneRead) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(SplitReads({c.bytes}), c.pieces);
}

// However the stream is cut into reads, the same pieces come out.
TEST_P(SplitTest, SplitIntoTwoReadsAtEveryByte) {
    const SplitCase& c = GetParam();
    // Both ends are included, so an empty read comes first once and last once: the 12 bytes of
    // "console [Pan" give 13 cuts.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
        EXPECT_EQ(SplitReads({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.pieces)
            << "cut at " << cut;
    }
}

TEST_P(SplitTest, OneByteAtATime) {
    const SplitCase& c = GetParam();
    std::vector<std::string> reads;
    for (char byte : c.bytes) {
        // Count and character, not a C string, so a NUL byte still makes a read of length one.
        reads.emplace_back(1, byte);
    }
    EXPECT_EQ(SplitReads(reads), c.pieces);
}

// Checks against the input itself, so a byte dropped by the split shows even if the row's expected
// pieces lacked it too.
TEST_P(SplitTest, PiecesGiveBackEveryByte) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(Joined(SplitReads({c.bytes})), c.bytes);
}

// No name function here, so gtest numbers the cases from 0; PrintTo adds the row's name to the
// output.
INSTANTIATE_TEST_SUITE_P(Streams, SplitTest, testing::ValuesIn(kSplitCases));

TEST(ReportStreamTest, ReportIsHeldUntilItsEndIsCertain) {
    ReportStream stream;
    // The bracket is still open, so the setout name may go on and nothing is handed out.
    EXPECT_TRUE(TakeBytes(stream, "console [Pantrix] Pantrix form Set5 [Hun").empty());
    // A whole result at the end of a receive is out at once.
    EXPECT_EQ(TakeBytes(stream, "ting]"),
              std::vector<Piece>{Report("[Pantrix] Pantrix form Set5 [Hunting]")});
    // A list line may still get " (current)": the next start ends it, even in pieces.
    EXPECT_TRUE(TakeBytes(stream, "console [Pantrix] Set0 [A] 1 entry, 3 items").empty());
    // These bytes could be a start or more text of the held line, so both stay back until "rix] "
    // decides it.
    EXPECT_TRUE(TakeBytes(stream, "console [Pant").empty());
    EXPECT_EQ(TakeBytes(stream, "rix] setout is empty"),
              (std::vector<Piece>{Report("[Pantrix] Set0 [A] 1 entry, 3 items"), Report(kEmpty)}));
    // Nothing was left over: "setout is empty" had already come out in the same call that
    // completed its start.
    EXPECT_TRUE(Flush(stream).empty());
}

// The list's closing line names the setout its " (current)" line named: once that came,
// "current Set7" cannot become "current Set75".
TEST(ReportStreamTest, AListEndIsWholeWhenItNamesTheSetoutMarkedCurrent) {
    ReportStream stream;
    const std::string current = "[Pantrix] Set7 [A] 1 entry, 3 items (current)";
    EXPECT_EQ(TakeBytes(stream, "console " + current), std::vector<Piece>{Report(current)});
    EXPECT_EQ(TakeBytes(stream, "console [Pantrix] 1 setout, current Set7"),
              std::vector<Piece>{Report("[Pantrix] 1 setout, current Set7")});
    // The next list marks none: its closing line waits again.
    EXPECT_TRUE(TakeBytes(stream, "console [Pantrix] 0 setouts, current Set7").empty());
    EXPECT_EQ(Flush(stream), std::vector<Piece>{Report("[Pantrix] 0 setouts, current Set7")});
    // A list marking Set75 does not make "current Set7" whole.
    TakeBytes(stream, "console [Pantrix] Set75 [B] 1 entry, 1 item (current)");
    // The mark is compared as a whole name: Set7 is only the beginning of the marked Set75, so the
    // line waits for the "5".
    EXPECT_TRUE(TakeBytes(stream, "console [Pantrix] 1 setout, current Set7").empty());
    EXPECT_EQ(TakeBytes(stream, "5"),
              std::vector<Piece>{Report("[Pantrix] 1 setout, current Set75")});
}

TEST(ReportStreamTest, AReportThatCouldGoOnWaitsForTheQuietTime) {
    ReportStream stream;
    // "current Set7" could still become "current Set75".
    EXPECT_TRUE(TakeBytes(stream, "console [Pantrix] 2 setouts, current Set7").empty());
    EXPECT_EQ(Flush(stream), std::vector<Piece>{Report("[Pantrix] 2 setouts, current Set7")});
    // A message of no known form has no recognizable end, so only quiet or a next start can close
    // it.
    EXPECT_TRUE(TakeBytes(stream, "console [Pantrix] something new").empty());
    EXPECT_EQ(Flush(stream), std::vector<Piece>{Report("[Pantrix] something new")});
}

// A peer that never sends a report start must not grow the buffer without bound, and no byte is
// lost on the way.
TEST(ReportStreamTest, LongRunWithoutStartIsHandedOutInBoundedPieces) {
    ReportStream stream;
    stream.limit = 1000;
    std::string sent;
    std::vector<Piece> pieces;
    for (int i = 0; i < 500; ++i) {
        // Each chunk opens like a report but lacks the tag, so the search meets 500 false starts
        // in about 11,900 bytes.
        const std::string chunk = "console xxxxxxxxxxxx" + std::to_string(i) + " ";
        sent += chunk;
        for (Piece& piece : TakeBytes(stream, chunk)) {
            EXPECT_FALSE(piece.isReport);
            pieces.push_back(std::move(piece));
        }
        // Checked after each read, with one chunk of slack: at most 1000 bytes plus the 22 to 24
        // just added.
        ASSERT_LE(stream.pending.size(), stream.limit + chunk.size());
    }
    // Counted before Flush, so these pieces were released by the limit and not by the quiet time.
    EXPECT_GT(pieces.size(), 5U);
    for (Piece& piece : Flush(stream)) {
        pieces.push_back(std::move(piece));
    }
    EXPECT_EQ(Joined(pieces), sent);
}

TEST(ReportStreamTest, StartStraddlingTheLimitIsStillFound) {
    ReportStream stream;
    stream.limit = 100;
    const std::string noise(95, 'n');
    // 95 bytes of noise and 11 of the start make 106, so the limit of 100 falls inside "console".
    // Cutting there blindly would tear the start apart and lose the report.
    std::vector<Piece> pieces = TakeBytes(stream, noise + "console [Pa");
    for (Piece& piece : TakeBytes(stream, "ntrix] setout is empty")) {
        pieces.push_back(std::move(piece));
    }
    for (Piece& piece : Flush(stream)) {
        pieces.push_back(std::move(piece));
    }
    // Stops the test here if nothing came out, because back() on an empty vector is undefined.
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.back(), Report(kEmpty));
    EXPECT_EQ(Joined(pieces), noise + "console " + kEmpty);
}

}  // namespace
}  // namespace pantrix::tool
