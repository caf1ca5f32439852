// The real backup disk in a temporary folder: a file written whole, put in place over another,
// listed, read back within its limit, removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/backup_disk.h"

namespace {

TEST(BackupDisk, WritesReplacesListsReadsAndRemoves) {
    std::random_device random;
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("pantrix-disk-test-" + std::to_string(random()));
    const std::string folder = (root / "PantrixBackups").string();
    pantrix::BackupDisk& disk = pantrix::RealDisk();
    ASSERT_TRUE(disk.MakeFolder(folder));
    ASSERT_TRUE(disk.MakeFolder(folder));  // already there
    const std::string file = folder + "/slot1-20270105-141502.json";
    ASSERT_TRUE(disk.WriteFile(file, "old"));
    ASSERT_TRUE(disk.WriteFile(file + ".tmp", std::string("new\0bytes", 9)));
    ASSERT_TRUE(disk.Replace(file + ".tmp", file));
    EXPECT_EQ(disk.Files(folder), std::vector<std::string>{"slot1-20270105-141502.json"});
    EXPECT_EQ(disk.ReadFile(file, 9), std::string("new\0bytes", 9));
    EXPECT_EQ(disk.ReadFile(file, 8), std::nullopt);
    EXPECT_FALSE(disk.Replace(file + ".tmp", file));
    EXPECT_TRUE(disk.Remove(file));
    EXPECT_EQ(disk.ReadFile(file, 100), std::nullopt);
    EXPECT_TRUE(disk.Files(folder + "/none").empty());
    EXPECT_EQ(disk.Stamp().size(), 15u);
    std::filesystem::remove_all(root);
}

}  // namespace
