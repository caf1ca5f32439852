// The one reading of the plug-in's reports, and the stream cut into them: every kind, whole or
// not, and every report split at every byte never comes out cut in two.
#include "base/report_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/report_stream.h"

namespace pantrix::tool {
namespace {

using K = ReportKind;

// One message and how ReadReport has to read it. The defaults stand for what a report does not
// carry: no number, no run, no arrival.
struct ReadCase {
    std::string message;
    ReportKind kind;
    // True when the text alone shows that nothing more can follow. "3 entries, 30 items" is not
    // whole, as " (current)" may still come. "current Set5" is not whole either, as a second digit
    // may come, while "current Set42" and "current Set0" are.
    bool whole;
    // Optional, so that Set0 differs from no number at all. Not every number in a message counts:
    // undoing a refill from Set2 gives 2, but undoing a rename of Set7 and "Setout 80 does not
    // exist" give none.
    std::optional<std::int64_t> number = std::nullopt;
    // Names what was skipped or stopped, such as refill, undo or list; it stays empty for the
    // other kinds.
    std::string run = "";
    // Follows from the "Arrived at camp:" prefix and is independent of the kind: it comes with a
    // refill that happened as well as with one that was skipped.
    bool arrival = false;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.message;
}

// The order matters at the end: the rows are also joined into one stream, and that test expects
// the last report to wait for Flush, so the last row must be one that is not whole. The row with
// "[console stuff]" puts the word that starts each report inside a name, where it must not begin a
// new report.
const ReadCase kReadCases[] = {
    {"[Pantrix] Pantrix form Set5 [Hunting kit]", K::Refilled, true, 5},
    {"[Pantrix] Pantrix form Set12 [console stuff]", K::Refilled, true, 12},
    {"[Pantrix] Arrived at camp: Pantrix form Set3 [Kit]", K::Refilled, true, 3, "", true},
    {"[Pantrix] Arrived at camp: Player not in a playable stage, refill skipped", K::Skipped, true,
     std::nullopt, "refill", true},
    {"[Pantrix] setout is empty", K::SetoutEmpty, true},
    {"[Pantrix] Too far away from supply point", K::TooFar, true},
    {"[Pantrix] The last refill is still being taken back", K::TakingBack, true},
    {"[Pantrix] [Console] Reoload Plugin", K::Reloaded, true},
    {"[Pantrix] Save data not readable, refill skipped", K::Skipped, true, std::nullopt, "refill"},
    {"[Pantrix] Setout 80 does not exist, preview skipped", K::Skipped, true, std::nullopt,
     "preview"},
    {"[Pantrix] Storage changed by the game during the refill, refill stopped, memory is back as "
     "it was",
     K::Stopped, true, std::nullopt, "refill"},
    {"[Pantrix] Carried items could not be written, undo stopped, item 7 +2 left changed",
     K::Stopped, true, std::nullopt, "undo"},
    {"[Pantrix] Undo: back to before the refill from Set2 [Traps]", K::Undone, true, 2},
    {"[Pantrix] Undo: back to before the rename of Set7 [Kit]", K::Undone, true},
    {"[Pantrix] Undo refused: the items changed since the refill", K::UndoRefused, true},
    {"[Pantrix] Nothing to undo", K::NothingToUndo, true},
    {"[Pantrix] Set0 [Potions] 3 entries, 30 items", K::ListLine, false, 0},
    {"[Pantrix] Set5 [Hunting kit] 1 entry, 1 item (current)", K::ListLine, true, 5},
    {"[Pantrix] 2 setouts, current Set5", K::ListEnd, false, 5},
    {"[Pantrix] 1 setout, current Set0", K::ListEnd, true, 0},
    {"[Pantrix] 3 setouts, current Set42", K::ListEnd, true, 42},
    {"[Pantrix] Save data not readable, list skipped", K::Skipped, true, std::nullopt, "list"},
    {"[Pantrix] Preview Set2 [Traps]: item 7 2 -> 5 (storage 40 -> 37)", K::PreviewLine, false, 2},
    {"[Pantrix] Preview Set2 continued: item 9 0 -> 10", K::PreviewLine, false, 2},
    {"[Pantrix] Preview Set2 done: storage short for 1 item; a refill is allowed here",
     K::PreviewEnd, true, 2},
    {"[Pantrix] Preview Set9 done: NoStock is on, storage is not touched; a refill would be "
     "refused here: too far away from supply point",
     K::PreviewEnd, true, 9},
    {"[Pantrix] Loaded Save Slot 1", K::SaveLoaded, true, 1},
    {"[Pantrix] Camp marked: stage 105 at [1250.0, 35.5, -800.0]", K::CampMarked, true},
    {"[Pantrix] Camp already listed: stage 105 at [1250.0, 35.5, -800.0] is in reach",
     K::CampListed, true},
    {"[Pantrix] Camp already listed: stage 105 at [1250.0, 35.5, -800.0]", K::CampListed, false},
    {"[Pantrix] Stage 105 at [1250.0, 35.5, -800.0]: nearest camp 812 units away (Range 500)",
     K::Where, true},
    {"[Pantrix] Stage 105 at [1250.0, 35.5, -800.0]: nearest camp 812 units away (Range 50",
     K::Where, false},
    {"[Pantrix] Stage 105 at [1250.0, 35.5, -800.0]: no camp listed", K::Where, true},
    {"[Pantrix] Stage 405 at [1250.0, 35.5, -800.0]: no supply point rule here", K::Where, true},
    {"[Pantrix] Nearest camp of stage 105 is 812 units away (Range 500)", K::Other, true},
    {"[Pantrix] Stage 105 has no camp listed: at a camp, camp here marks it", K::Other, true},
    {"[Pantrix] Stage 105 has 64 marked camps, camp skipped", K::Skipped, true, std::nullopt,
     "camp"},
    {"[Pantrix] Camp forgotten: stage 105 at [1250.0, 35.5, -800.0]", K::CampForgotten, true},
    {"[Pantrix] Stage 105 at [1250.0, 35.5, -800.0]: camp in reach", K::Where, true},
    {"[Pantrix] Player not in a playable stage, camp skipped", K::Skipped, true, std::nullopt,
     "camp"},
    {"[Pantrix] Saved carried items as Set7 [Kit]", K::Saved, true, 7},
    {"[Pantrix] Renamed Set7 [Kit] to [Hunting]", K::Renamed, true, 7},
    {"[Pantrix] Copied Set7 [Kit] to Set8 [Kit]", K::Copied, false, 7},
    {"[Pantrix] Restored Set7 [Kit]", K::Restored, false, 7},
    {"[Pantrix] Setout 80 does not exist, rename skipped", K::Skipped, true, std::nullopt,
     "rename"},
    {"[Pantrix] something the console does not know", K::Other, false},
    {"[Pantrix] Preview Setx done: a refill is allowed here", K::Other, false},
    {"[Pantrix] Pantrix form Set5 [no end", K::Refilled, false, 5},
};

class ReaderTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReaderTest, ReadsKindNumberRunAndWhether) {
    const ReadCase& c = GetParam();
    const ReportReading reading = ReadReport(c.message);
    EXPECT_EQ(reading.kind, c.kind);
    EXPECT_EQ(reading.whole, c.whole);
    EXPECT_EQ(reading.number, c.number);
    EXPECT_EQ(std::string(reading.run), c.run);
    EXPECT_EQ(reading.arrival, c.arrival);
}

// Cut anywhere, the first part is never taken for a whole report, so the report comes out whole:
// at once when it reads as whole, else with the next start or the quiet time.
TEST_P(ReaderTest, SplitAtEveryByteComesOutWhole) {
    const ReadCase& c = GetParam();
    // The stream recognises the start of a report by this prefix and removes it: the expected
    // piece holds the message alone.
    const std::string bytes = "console " + c.message;
    // Begins with an empty first part and stops before the full length, so the second part always
    // has at least one byte and the first is always unfinished.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        // A fresh stream for each cut, so bytes held back in one round cannot run into the next.
        ReportStream stream;
        std::vector<Piece> pieces = TakeBytes(stream, bytes.substr(0, cut));
        // Covers cuts where the first part looks finished: "3 setouts, current Set42" cut before
        // its last byte leaves "current Set4", which must be held back or the page would be told
        // the wrong setout.
        EXPECT_EQ(pieces, std::vector<Piece>{}) << "cut at " << cut;
        pieces = TakeBytes(stream, bytes.substr(cut));
        // The end of such a report cannot be told from its text, so the stream keeps it even with
        // all bytes there. Flush stands in for the quiet time and hands it out.
        if (!c.whole) {
            EXPECT_EQ(pieces, std::vector<Piece>{}) << "cut at " << cut;
            pieces = Flush(stream);
        }
        EXPECT_EQ(pieces, (std::vector<Piece>{Piece{true, c.message}})) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Reports, ReaderTest, testing::ValuesIn(kReadCases));

// Every report after every other in one receive, and the same stream split at every byte: the
// same reports, none cut, each out no later than the next start or the receive's end.
TEST(ReaderStreamTest, EveryReportJoinedAndSplitAtEveryByte) {
    std::string bytes;
    std::vector<Piece> expected;
    for (const ReadCase& c : kReadCases) {
        // Nothing but the prefix separates the reports, so one that is not whole can only be ended
        // by the start of the next.
        bytes += "console " + c.message;
        expected.push_back(Piece{true, c.message});
    }
    // Unlike the loop over single reports, this one includes the full length, where everything
    // arrives in one receive and the second is empty.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        ReportStream stream;
        std::vector<Piece> pieces = TakeBytes(stream, bytes.substr(0, cut));
        for (Piece& piece : TakeBytes(stream, bytes.substr(cut))) {
            pieces.push_back(std::move(piece));
        }
        // The last one of the table waits for the quiet time.
        EXPECT_EQ(pieces.size(), expected.size() - 1) << "cut at " << cut;
        for (Piece& piece : Flush(stream)) {
            pieces.push_back(std::move(piece));
        }
        // ASSERT stops at the first wrong cut; going on would print the pieces of the whole table
        // again for each later one.
        ASSERT_EQ(pieces, expected) << "cut at " << cut;
    }
}

// The run decides, not the kind alone: a skipped refill counts for both functions, a skipped list
// only for IsRefusal. This plain test shares its suite name with the fixture above, but the
// instantiated tests carry the prefix Reports/, which keeps the two apart.
TEST(ReaderTest, RefusalsAreTheRunsThatDidNotHappen) {
    EXPECT_TRUE(IsRefillRefusal(ReadReport("[Pantrix] Too far away from supply point")));
    EXPECT_TRUE(IsRefillRefusal(ReadReport("[Pantrix] Save data not writable, refill skipped")));
    EXPECT_FALSE(IsRefillRefusal(ReadReport("[Pantrix] Save data not readable, list skipped")));
    EXPECT_TRUE(IsRefusal(ReadReport("[Pantrix] Save data not readable, list skipped")));
    EXPECT_TRUE(IsRefusal(ReadReport("[Pantrix] Nothing to undo")));
    EXPECT_FALSE(IsRefusal(ReadReport("[Pantrix] Pantrix form Set5 [Hunting kit]")));
}

}  // namespace
}  // namespace pantrix::tool
