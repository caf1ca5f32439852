/*
 * Checks how the last setout number is read from its small text file, written to it and reported
 * in the log. The table-driven part sets the number in memory, runs the full load on one file
 * content and compares the number, the lines and the file afterwards. The remaining tests call the
 * write and the read-only form directly, without the load around them. Both parts use the same
 * process-wide number and recording log, which the fixture resets before each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config/last_setout.h"
#include "config/settings.h"
#include "plugins_folder.h"
#include "recording_loader.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr const char* kFile = "PantrixLastSet.log";

struct LoadCase {
    const char* name;
    // No value means that there is no file. That differs from an empty string, which is an
    // existing file of zero bytes: the load creates the first and leaves the second as it is.
    std::optional<std::string> file;
    std::int32_t before;  // the current setout number when the load runs
    // Equal to `before` where the content is refused or blank, so those cases start from 4, a
    // number the file does not hold.
    std::int32_t after;
    std::vector<std::string> lines;
};

void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.name;
}

// `written` is the number as it stands in the file, sign included. Long ones are cut, so callers
// pass the shortened form with its dots.
std::string Refused(const std::string& written) {
    return "[Pantrix] PantrixLastSet.log holds " + written +
           ", not a setout from 0 to 79; the current setout stays";
}

// The same line serves both byte orders. It stands alone in the log, whereas a number out of range
// is followed by the "PantrixLastSet" line.
std::string Utf16Line() {
    return "[Pantrix] PantrixLastSet.log: UTF-16 text, which Pantrix cannot read (save it as "
           "UTF-8); the current setout stays";
}

class LastSetoutLoad : public PluginsFolderTest, public testing::WithParamInterface<LoadCase> {};

// The other two files are absent, so every line comes from this step.
TEST_P(LastSetoutLoad, SetsTheNumberAndLogs) {
    PutFile(kFile, GetParam().file);
    // Set after SetUp, which has put it to 0, and before the load, which may keep it.
    pantrix::g_currentSetout = GetParam().before;
    pantrix::LoadConfigurationFrom(plugins_);
    EXPECT_EQ(pantrix::g_currentSetout, GetParam().after);
    EXPECT_THAT(testing_loader::Texts(), ElementsAreArray(GetParam().lines));
    // A file that opened is never rewritten by the load; a missing one is created holding "0".
    EXPECT_EQ(FileBytes(kFile), GetParam().file ? GetParam().file : "0");
}

// White space, then an optional sign and digits are read, and the rest is ignored. Text without a
// number gives 0 ("abc" turns 4 into 0), but an empty or blank file keeps the 4. Byte-order marks
// stand in a literal of their own, because "\xBF3" would be read as one hex escape; the UTF-16
// texts need the length 4, as they contain a zero byte. 4294967296 is 2^32 and would become a
// valid 0 in 32 bits. Twenty digits are quoted whole; of 4000 only the sign, twenty digits and
// "..." remain.
INSTANTIATE_TEST_SUITE_P(
    Content, LastSetoutLoad,
    testing::Values(
        LoadCase{"FirstStart", std::nullopt, 0, 0, {"[Pantrix] NO PantrixLastSet.log"}},
        LoadCase{"DeletedBeforeReload", std::nullopt, 9, 9, {"[Pantrix] NO PantrixLastSet.log"}},
        LoadCase{"Twelve", "12", 0, 12, {"[Pantrix] PantrixLastSet 12"}},
        LoadCase{"BlankAndLineEnd", " 7\r\n", 0, 7, {"[Pantrix] PantrixLastSet 7"}},
        LoadCase{
            "LeadingWhiteSpaceOfAllKinds", "\t\r\n\v\f 33", 0, 33, {"[Pantrix] PantrixLastSet 33"}},
        LoadCase{"DigitsThenLetters", "5abc", 0, 5, {"[Pantrix] PantrixLastSet 5"}},
        LoadCase{"Letters", "abc", 4, 0, {"[Pantrix] PantrixLastSet 0"}},
        LoadCase{"SignWithoutDigits", "-x", 4, 0, {"[Pantrix] PantrixLastSet 0"}},
        LoadCase{"Empty", "", 4, 4, {"[Pantrix] PantrixLastSet 4"}},
        LoadCase{"OnlyWhiteSpace", " \r\n", 4, 4, {"[Pantrix] PantrixLastSet 4"}},
        LoadCase{"PlusSign", "+8", 0, 8, {"[Pantrix] PantrixLastSet 8"}},
        LoadCase{"LeadingZeros", "0079", 3, 79, {"[Pantrix] PantrixLastSet 79"}},
        LoadCase{"MinusZero", "-0", 3, 0, {"[Pantrix] PantrixLastSet 0"}},
        LoadCase{"SecondNumberNotRead", "6 70", 0, 6, {"[Pantrix] PantrixLastSet 6"}},

        // Byte-order marks: a UTF-8 one is skipped; UTF-16 text is not read, and not overwritten.
        LoadCase{"Utf8ByteOrderMark",
                 "\xEF\xBB\xBF"
                 "3",
                 4,
                 3,
                 {"[Pantrix] PantrixLastSet 3"}},
        LoadCase{"Utf8ByteOrderMarkBlankAndLineEnd",
                 "\xEF\xBB\xBF 7\r\n",
                 0,
                 7,
                 {"[Pantrix] PantrixLastSet 7"}},
        LoadCase{"Utf8ByteOrderMarkOnly", "\xEF\xBB\xBF", 4, 4, {"[Pantrix] PantrixLastSet 4"}},
        LoadCase{"Utf16LittleEndian",
                 std::string("\xFF\xFE"
                             "3\0",
                             4),
                 4,
                 4,
                 {Utf16Line()}},
        LoadCase{"Utf16BigEndian",
                 std::string("\xFE\xFF\0"
                             "3",
                             4),
                 4,
                 4,
                 {Utf16Line()}},

        // Outside 0..79: refused, the number stays, and the file is left as it is.
        LoadCase{"Eighty", "80", 4, 4, {Refused("80"), "[Pantrix] PantrixLastSet 4"}},
        LoadCase{"MinusOne", "-1\n", 4, 4, {Refused("-1"), "[Pantrix] PantrixLastSet 4"}},
        LoadCase{"WrapsToZeroIn32Bits",
                 "4294967296",
                 4,
                 4,
                 {Refused("4294967296"), "[Pantrix] PantrixLastSet 4"}},
        LoadCase{"BelowInt32",
                 "-2147483649",
                 4,
                 4,
                 {Refused("-2147483649"), "[Pantrix] PantrixLastSet 4"}},
        LoadCase{"TwentyDigits",
                 "99999999999999999999",
                 4,
                 4,
                 {Refused("99999999999999999999"), "[Pantrix] PantrixLastSet 4"}},
        LoadCase{"VeryLong",
                 "-" + std::string(4000, '1') + "\n",
                 4,
                 4,
                 {Refused("-" + std::string(20, '1') + "..."), "[Pantrix] PantrixLastSet 4"}}),
    [](const testing::TestParamInfo<LoadCase>& p) { return p.param.name; });

class LastSetoutFileTest : public PluginsFolderTest {};

TEST_F(LastSetoutFileTest, WrittenAsBareDecimal) {
    // Writing does not check the range: -5 goes to the file as it is, and it is the reading side
    // that refuses such a number. Going from 42 to 0 also covers a shorter text over a longer one.
    for (std::int32_t number : {42, 0, 7, 79, -5}) {
        ASSERT_TRUE(pantrix::WriteLastSetout(plugins_, number));
        EXPECT_EQ(FileBytes(kFile), std::to_string(number));
    }
    EXPECT_TRUE(testing_loader::Texts().empty());
}

TEST_F(LastSetoutFileTest, WriteReplacesLongerContentWhole) {
    PutFile(kFile, "12345\r\n");
    ASSERT_TRUE(pantrix::WriteLastSetout(plugins_, 3));
    // If the old content were not truncated, the file would now hold "32345" and the line end.
    EXPECT_EQ(FileBytes(kFile), "3");
}

TEST_F(LastSetoutFileTest, WriteIntoMissingFolderFailsQuietly) {
    // The failure is told by the return value alone: no folder is created and no line is logged.
    EXPECT_FALSE(pantrix::WriteLastSetout(plugins_ / "absent", 3));
    EXPECT_FALSE(std::filesystem::exists(plugins_ / "absent"));
    EXPECT_TRUE(testing_loader::Texts().empty());
}

TEST_F(LastSetoutFileTest, SavedNumberReadsBack) {
    // Includes both ends of the valid range, 0 and 79, which have to survive a write and a read.
    for (std::int32_t number : {0, 9, 42, 79}) {
        pantrix::WriteLastSetout(plugins_, number);
        const pantrix::LastSetoutFile read = pantrix::ReadLastSetoutFile(plugins_);
        EXPECT_EQ(read.content, pantrix::LastSetoutFile::Content::Setout);
        EXPECT_EQ(read.setout, number);
    }
}

// What the console program's check relies on: nothing is created, the missing file is told apart.
TEST_F(LastSetoutFileTest, ReadOnlyFormReportsAndChangesNothing) {
    using Content = pantrix::LastSetoutFile::Content;
    // Missing is a result of its own, not the same as Blank. The full load would create the file
    // holding "0" at this point; this form must not, as the next check shows.
    EXPECT_EQ(pantrix::ReadLastSetoutFile(plugins_).content, Content::Missing);
    EXPECT_FALSE(FileBytes(kFile));
    EXPECT_TRUE(testing_loader::Texts().empty());

    PutFile(kFile, "  ");
    EXPECT_EQ(pantrix::ReadLastSetoutFile(plugins_).content, Content::Blank);

    // The number ends at the first character that is not a digit, so "-300" is reported and the
    // "x" dropped, while the file keeps all five bytes.
    PutFile(kFile, "-300x");
    const pantrix::LastSetoutFile refused = pantrix::ReadLastSetoutFile(plugins_);
    EXPECT_EQ(refused.content, Content::OutOfRange);
    EXPECT_EQ(refused.written, "-300");
    EXPECT_EQ(FileBytes(kFile), "-300x");
    // The read logs the refusal itself, but not the "PantrixLastSet" line, which belongs to the
    // load. As the list is exact, the blank read before it has logged nothing.
    EXPECT_THAT(testing_loader::Texts(), ElementsAre(Refused("-300")));
}

}  // namespace
