// A fresh "<temp>/nativePC/plugins/" for each test, the process-wide configuration values reset,
// and an empty recording log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

class PluginsFolderTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `bytes` as they are, or removes the file when there are none.
    void PutFile(const char* name, const std::optional<std::string>& bytes) const;
    // The file's exact bytes, or nothing when it does not exist.
    std::optional<std::string> FileBytes(const char* name) const;

    std::filesystem::path root_;     // the stand-in for the host's working directory
    std::filesystem::path plugins_;  // root_/nativePC/plugins
};
