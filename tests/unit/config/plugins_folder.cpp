/*
 * Gives each test a directory tree of its own under the system's temporary directory and removes
 * it afterwards with whatever the test left there. SetUp has to run before the two file helpers,
 * which build their paths from plugins_.
 */
#include "plugins_folder.h"

#include <fstream>
#include <iterator>
#include <random>

#include "config/camp_list.h"
#include "config/last_setout.h"
#include "config/settings.h"
#include "config/supply_points.h"
#include "recording_loader.h"

void PluginsFolderTest::SetUp() {
    std::random_device random;
    // Two random numbers in the name make it very unlikely that test processes running at once
    // share a tree.
    root_ = std::filesystem::temp_directory_path() /
            ("pantrix-config-test-" + std::to_string(random()) + std::to_string(random()));
    plugins_ = root_ / "nativePC" / "plugins";
    std::filesystem::create_directories(plugins_);
    pantrix::g_settings = pantrix::Settings();
    pantrix::g_currentSetout = 0;
    pantrix::g_supplyPointList = nullptr;
    pantrix::g_campList = nullptr;
    testing_loader::Reset();
}

void PluginsFolderTest::TearDown() {
    // With an error_code, remove_all reports a failure here and does not throw, so a file still
    // held open cannot fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void PluginsFolderTest::PutFile(const char* name, const std::optional<std::string>& bytes) const {
    if (!bytes) {
        std::filesystem::remove(plugins_ / name);
        return;
    }
    std::ofstream file(plugins_ / name, std::ios::binary | std::ios::trunc);
    file.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    ASSERT_TRUE(file.good()) << name;
}

std::optional<std::string> PluginsFolderTest::FileBytes(const char* name) const {
    std::ifstream file(plugins_ / name, std::ios::binary);
    if (!file.is_open()) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
