// The backup files of a save's setouts: what one holds, how it is read back, that a disk that
// fails at any step leaves no file and says so, and that each save keeps its newest 20.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "config/setout_backup_file.h"
#include "memory_disk.h"
#include "platform/backup_disk.h"

namespace {

using pantrix::SetoutBytes;
using pantrix::SetoutRecords;
namespace map = pantrix::host_map;

// The disk knows the files by this full path, while the names that the backup functions return
// start at "PantrixBackups/".
const std::string kFolder = "nativePC/plugins/PantrixBackups";

// Every byte of every record different, the names "Set0".."Set79", one not UTF-8.
SetoutRecords Records() {
    // Each call rewrites every byte and returns a copy, so a test cannot change what the next one
    // gets.
    static SetoutRecords records;
    for (std::uint32_t n = 0; n < map::kSetoutCount; ++n) {
        for (std::size_t k = 0; k < map::kSetoutStride; ++k) {
            // The cast keeps the low 8 bits: record 3, byte 2 gives 21 + 26 + 1 = 48, and record
            // 40, byte 0 gives 281, kept as 25.
            records[n][k] = static_cast<std::uint8_t>(n * 7 + k * 13 + 1);
        }
        // Record 3 also carries a quote, a backslash and a line break, which JSON text must
        // escape.
        const std::string name = n == 3 ? std::string("J\xFF\"\\\n") : "Set" + std::to_string(n);
        // Clearing the whole field first leaves zeros after the name where the pattern bytes were.
        std::fill_n(records[n].begin() + map::kSetoutName, map::kSetoutNameSize, 0);
        std::copy(name.begin(), name.end(), records[n].begin() + map::kSetoutName);
    }
    return records;
}

class BackupFileTest : public testing::Test {
  protected:
    void SetUp() override { pantrix::UseDisk(disk_); }
    // Goes back to the real disk before the fixture, and disk_ with it, is destroyed.
    void TearDown() override { pantrix::UseDisk(pantrix::RealDisk()); }

    sim_game::MemoryDisk disk_;
};

TEST_F(BackupFileTest, EveryRecordReadsBackByteForByte) {
    const SetoutRecords records = Records();
    const std::string text = pantrix::BackupText(1, "20270105-141502", records);
    // The first and last records, and the one with the awkward name.
    for (const std::int32_t n : {0, 3, 79}) {
        SetoutBytes back{};
        ASSERT_TRUE(pantrix::ReadBackedUpSetout(text, n, back)) << n;
        EXPECT_EQ(back, records[static_cast<std::size_t>(n)]) << n;
    }
    EXPECT_NE(text.find("\"name\": \"Set79\""), std::string::npos);
    SetoutBytes none{};
    EXPECT_FALSE(pantrix::ReadBackedUpSetout(text, 80, none));
    // The two short lists name setout 7, the one asked for, so they are refused for what the entry
    // holds and not because the number is absent.
    for (const std::string& broken :
         {std::string(), std::string("{"), text.substr(0, text.size() / 2),
          std::string("{\"setouts\": [{\"setout\": 7, \"tail\": \"zz\"}]}"),
          std::string("{\"setouts\": [{\"setout\": \"7\"}]}"), std::string("[]")}) {
        EXPECT_FALSE(pantrix::ReadBackedUpSetout(broken, 7, none)) << broken.substr(0, 60);
    }
}

TEST_F(BackupFileTest, AWrittenBackupIsCompleteUnderItsName) {
    const SetoutRecords records = Records();
    const auto shown = pantrix::WriteSetoutBackup(1, records);
    ASSERT_EQ(shown, "PantrixBackups/slot1-20270105-141502.json");
    EXPECT_EQ(disk_.Names(kFolder), std::vector<std::string>{"slot1-20270105-141502.json"});
    EXPECT_EQ(pantrix::SetoutBackups(1), std::vector<std::string>{*shown});
    const auto text = pantrix::ReadSetoutBackup(*shown);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, pantrix::BackupText(1, "20270105-141502", records));
}

// A disk that fails at any step leaves neither the backup nor its temporary file.
TEST_F(BackupFileTest, AFailingDiskLeavesNoFile) {
    const SetoutRecords records = Records();
    for (bool sim_game::MemoryDisk::*fail :
         {&sim_game::MemoryDisk::failFolder, &sim_game::MemoryDisk::failWrite,
          &sim_game::MemoryDisk::failReplace}) {
        // A fresh value in the same object clears the flag of the round before, so one step fails
        // at a time.
        disk_ = sim_game::MemoryDisk();
        disk_.*fail = true;
        EXPECT_EQ(pantrix::WriteSetoutBackup(1, records), std::nullopt);
        EXPECT_TRUE(disk_.files.empty());
        EXPECT_TRUE(pantrix::SetoutBackups(1).empty());
    }
}

// The newest 20 of each save stay; other saves' backups and other files are left alone.
TEST_F(BackupFileTest, EachSaveKeepsItsNewestTwenty) {
    const SetoutRecords records = Records();
    disk_.folders.insert(kFolder);
    disk_.files[kFolder + "/slot2-20260101-000000.json"] = "other save";
    disk_.files[kFolder + "/notes.txt"] = "the player's";
    disk_.files[kFolder + "/slot1-2026.json"] = "not a backup's name";
    for (int k = 0; k < 25; ++k) {
        // Stamps run from 20270110 to 20270134. Some are no real dates, but they sort as text, so
        // the newest 20 are 15 to 34, listed newest first.
        disk_.stamp = "202701" + std::to_string(10 + k) + "-120000";
        ASSERT_TRUE(pantrix::WriteSetoutBackup(1, records).has_value());
    }
    const std::vector<std::string> kept = pantrix::SetoutBackups(1);
    ASSERT_EQ(kept.size(), 20u);
    EXPECT_EQ(kept.front(), "PantrixBackups/slot1-20270134-120000.json");
    EXPECT_EQ(kept.back(), "PantrixBackups/slot1-20270115-120000.json");
    EXPECT_EQ(disk_.files.count(kFolder + "/slot2-20260101-000000.json"), 1u);
    EXPECT_EQ(disk_.files.count(kFolder + "/notes.txt"), 1u);
    EXPECT_EQ(disk_.files.count(kFolder + "/slot1-2026.json"), 1u);
    // Save 2 still has its one backup: the 25 writes for save 1 do not count against it.
    EXPECT_EQ(pantrix::SetoutBackups(2).size(), 1u);
}

}  // namespace
