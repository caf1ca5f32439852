// Reading one of the plug-in's files whole: the size limit and what is not a regular file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "config/file_text.h"
#include "config/last_setout.h"
#include "config/settings.h"
#include "config/supply_points.h"
#include "plugins_folder.h"
#include "recording_loader.h"

namespace {

namespace fs = std::filesystem;
using pantrix::FileText;
using testing::ElementsAreArray;

// The limit the players' guide names.
constexpr std::uintmax_t kLimit = 1024 * 1024;

const char* const kSettings = "Pantrix-config.json";
const char* const kLastSetout = "PantrixLastSet.log";
const char* const kSupplyPoints = "StageCoordList.json";

// A stream that reports `claimed` as its size but holds more: a file that grows while it is read.
class GrowingBuffer : public std::stringbuf {
  public:
    // The content and the claimed size are independent, so a test can let the stream understate
    // what it holds.
    GrowingBuffer(std::string content, std::streamoff claimed)
        : std::stringbuf(std::move(content)), claimed_(claimed) {}
    // The string buffer keeps its content in one block, so the distance from its start to the read
    // position is the number of bytes taken so far.
    std::size_t handedOut() const { return static_cast<std::size_t>(gptr() - eback()); }

  protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir way,
                     std::ios_base::openmode which) override {
        // A seek from the end is answered from the claimed size and does not move the read
        // position. Other offsets go to the real buffer.
        if (way == std::ios_base::end) {
            return pos_type(claimed_ + offset);
        }
        return std::stringbuf::seekoff(offset, way, which);
    }

  private:
    std::streamoff claimed_;
};

TEST(FileTextStream, AFileThatGrowsWhileReadIsNotReadBeyondTheLimit) {
    // The stream holds 10000 bytes but claims 10, so a check of the size beforehand would let it
    // pass the limit of 1000. The limit has to hold during the read as well.
    GrowingBuffer buffer(std::string(10 * 1000, 'x'), 10);
    std::istream in(&buffer);
    const FileText text = pantrix::ReadStreamText(in, 1000);
    EXPECT_EQ(text.status, FileText::Status::TooLarge);
    // The text gives no size, unlike the refusals of real files below, since the claimed one is
    // wrong and the rest was not read.
    EXPECT_EQ(text.problem, "more than the 1000 bytes Pantrix reads");
    EXPECT_TRUE(text.bytes.empty());
    // One byte beyond the limit is enough to know that the content is too large; the other 8999
    // must stay unread.
    EXPECT_EQ(buffer.handedOut(), 1001u);
}

TEST(FileTextStream, StreamsWithinTheLimitAreReadWhole) {
    // Covers nothing, one byte, one below the limit and the limit itself. An empty stream is a
    // successful read with empty bytes, not a failure.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{999}, std::size_t{1000}}) {
        // Claimed smaller than it is, but still within the limit: all of it is read.
        GrowingBuffer buffer(std::string(size, 'y'), 0);
        std::istream in(&buffer);
        const FileText text = pantrix::ReadStreamText(in, 1000);
        EXPECT_EQ(text.status, FileText::Status::Read) << size;
        EXPECT_EQ(text.bytes, std::string(size, 'y'));
    }
}

// Sparse files in the plugins folder: the real readers, the real limit.
struct SizeCase {
    const char* name;
    const char* file;
    const char* content;  // zero bytes follow it up to `size`, which no reader reads (and says so)
    std::uintmax_t size;
    // The range and the setout below are the values expected after the second load, whichever file
    // the case replaces.
    std::int32_t range;
    std::int32_t setout;
    float firstPointX;  // of stage 101
    std::vector<std::string> lines;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.name;
}

// PluginsFolderTest is already a test fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class SizeLimit : public PluginsFolderTest, public testing::WithParamInterface<SizeCase> {};

// `keeps` is the end of the line with its own punctuation, as the three readers word it
// differently.
std::string Over(const char* file, std::uintmax_t size, const char* keeps) {
    return std::string("[Pantrix] ") + file + ": " + std::to_string(size) +
           " bytes, more than the 1048576 bytes Pantrix reads" + keeps;
}

// A refused file keeps what an unreadable one keeps: defaults for the settings (not the earlier
// values), the current setout, the earlier supply points; and it is left as it is.
TEST_P(SizeLimit, FilesUpToTheLimitAreReadLargerOnesRefusedWithOneLine) {
    const SizeCase& c = GetParam();
    // A first load with good files sets 42, 4 and 1. These values differ from those in the large
    // files, and 42 from the default range 500, so the checks can tell kept, default and newly
    // read values apart.
    PutFile(kSettings, R"({"Range": 42})");
    PutFile(kLastSetout, "4");
    PutFile(kSupplyPoints, R"({"stg101Camp": [[1, 2, 3]]})");
    pantrix::LoadConfigurationFrom(plugins_);
    testing_loader::ClearLines();

    PutFile(c.file, c.content);
    // Growing the file fills it with zero bytes up to the exact size, so no large text has to be
    // written.
    fs::resize_file(plugins_ / c.file, c.size);
    pantrix::LoadConfigurationFrom(plugins_);
    EXPECT_EQ(pantrix::g_settings.Range, c.range);
    EXPECT_EQ(pantrix::g_currentSetout, c.setout);
    const auto points = pantrix::SupplyPointsForStage(pantrix::g_supplyPointList, 101);
    // Exactly one point must remain before points[0] may be read.
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].x, c.firstPointX);
    EXPECT_THAT(testing_loader::Texts(), ElementsAreArray(c.lines));
    // The size is unchanged, so the load has not rewritten or cut the file, not even the
    // last-setout log that the plug-in itself writes.
    EXPECT_EQ(fs::file_size(plugins_ / c.file), c.size);
}

// Each file is tried at 1048576 bytes and one byte above. Settings over the limit fall back to
// 500, not to the earlier 42, while the setout stays 4 and the point stays 1. For the settings and
// supply points at the limit, the zero bytes count as text after the brace and add a line; the
// last setout reads 12 without one. The last case is 5 << 30 = 5368709120 bytes, above the
// 4294967296 that 32 bits can count.
INSTANTIATE_TEST_SUITE_P(
    Files, SizeLimit,
    testing::Values(
        SizeCase{"SettingsAtLimit",
                 kSettings,
                 R"({"Range": 600})",
                 kLimit,
                 600,
                 4,
                 1,
                 {"[Pantrix] Pantrix-config.json: text after the closing brace is not read",
                  "[Pantrix] PantrixLastSet 4"}},
        SizeCase{"SettingsOverLimit",
                 kSettings,
                 R"({"Range": 600})",
                 kLimit + 1,
                 500,
                 4,
                 1,
                 {Over(kSettings, kLimit + 1, ", using defaults"), "[Pantrix] PantrixLastSet 4"}},
        SizeCase{"LastSetoutAtLimit",
                 kLastSetout,
                 "12",
                 kLimit,
                 42,
                 12,
                 1,
                 {"[Pantrix] PantrixLastSet 12"}},
        SizeCase{"LastSetoutOverLimit",
                 kLastSetout,
                 "12",
                 kLimit + 1,
                 42,
                 4,
                 1,
                 {Over(kLastSetout, kLimit + 1, "; the current setout stays")}},
        SizeCase{"SupplyPointsAtLimit",
                 kSupplyPoints,
                 R"({"stg101Camp": [[7, 8, 9]]})",
                 kLimit,
                 42,
                 4,
                 7,
                 {"[Pantrix] PantrixLastSet 4",
                  "[Pantrix] StageCoordList.json: text after the closing brace is not read"}},
        SizeCase{"SupplyPointsOverLimit",
                 kSupplyPoints,
                 R"({"stg101Camp": [[7, 8, 9]]})",
                 kLimit + 1,
                 42,
                 4,
                 1,
                 {"[Pantrix] PantrixLastSet 4",
                  Over(kSupplyPoints, kLimit + 1, ", keeping the earlier list")}},
        // Refused by the size taken before reading: the line names it, beyond 32 bits.
        SizeCase{"SupplyPointsOf5GiB",
                 kSupplyPoints,
                 R"({"stg101Camp": [[7, 8, 9]]})",
                 std::uintmax_t{5} << 30,
                 42,
                 4,
                 1,
                 {"[Pantrix] PantrixLastSet 4",
                  Over(kSupplyPoints, std::uintmax_t{5} << 30, ", keeping the earlier list")}}),
    [](const testing::TestParamInfo<SizeCase>& p) { return p.param.name; });

// A folder in a file's place: the plug-in opens no such thing and says so in one line.
struct FolderCase {
    const char* name;
    const char* file;
    // As in SizeCase, these are the values after the second load, with the folder in place.
    std::int32_t range;
    std::int32_t setout;
    float firstPointX;
    std::vector<std::string> lines;
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class FolderInPlace : public PluginsFolderTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(FolderInPlace, KeepsWhatAnUnreadableFileKeepsWithOneLine) {
    const FolderCase& c = GetParam();
    // The same starting values as in the size test, so that kept values differ from defaults.
    PutFile(kSettings, R"({"Range": 42})");
    PutFile(kLastSetout, "4");
    PutFile(kSupplyPoints, R"({"stg101Camp": [[1, 2, 3]]})");
    pantrix::LoadConfigurationFrom(plugins_);
    testing_loader::ClearLines();

    // The file has to go first, because a directory cannot be created where a regular file of that
    // name exists.
    PutFile(c.file, std::nullopt);
    fs::create_directory(plugins_ / c.file);
    pantrix::LoadConfigurationFrom(plugins_);
    EXPECT_EQ(pantrix::g_settings.Range, c.range);
    EXPECT_EQ(pantrix::g_currentSetout, c.setout);
    const auto points = pantrix::SupplyPointsForStage(pantrix::g_supplyPointList, 101);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].x, c.firstPointX);
    EXPECT_THAT(testing_loader::Texts(), ElementsAreArray(c.lines));
    // The folder must still be there: the load neither removes it nor puts a file in its place.
    EXPECT_TRUE(fs::is_directory(plugins_ / c.file));
}

// The outcomes match those for files over the limit: default settings, but the earlier setout and
// the earlier points. With a folder in place of the last-setout file, its one line also announces
// that saving will not work, and no "PantrixLastSet 4" line appears because nothing was read.
INSTANTIATE_TEST_SUITE_P(
    Files, FolderInPlace,
    testing::Values(
        FolderCase{"Settings",
                   kSettings,
                   500,
                   4,
                   1,
                   {"[Pantrix] Pantrix-config.json: a folder, not a file, using defaults",
                    "[Pantrix] PantrixLastSet 4"}},
        FolderCase{"LastSetout",
                   kLastSetout,
                   42,
                   4,
                   1,
                   {"[Pantrix] PantrixLastSet.log: a folder, not a file; the last setout can be "
                    "neither read nor saved"}},
        FolderCase{"SupplyPoints",
                   kSupplyPoints,
                   42,
                   4,
                   1,
                   {"[Pantrix] PantrixLastSet 4",
                    "[Pantrix] StageCoordList.json: a folder, not a file, keeping the earlier "
                    "list"}}),
    [](const testing::TestParamInfo<FolderCase>& p) { return p.param.name; });

}  // namespace
