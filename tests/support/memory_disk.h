// A backup disk in memory: files by path, a fixed time stamp, and the failures a test picks (the
// folder cannot be made, a write fills the disk partway, the temporary file cannot be put in
// place, a file cannot be read).
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backup_disk.h"

namespace sim_game {

class MemoryDisk : public pantrix::BackupDisk {
  public:
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    std::string stamp = "20270105-141502";
    bool failFolder = false;
    bool failWrite = false;  // writes half the bytes, then fails
    bool failReplace = false;
    bool failRead = false;

    bool MakeFolder(const std::string& folder) override {
        if (failFolder) {
            return false;
        }
        folders.insert(folder);
        return true;
    }
    bool WriteFile(const std::string& path, std::string_view bytes) override {
        if (!Inside(path)) {
            return false;
        }
        files[path] = std::string(failWrite ? bytes.substr(0, bytes.size() / 2) : bytes);
        return !failWrite;
    }
    bool Replace(const std::string& from, const std::string& to) override {
        if (failReplace || files.count(from) == 0) {
            return false;
        }
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    bool Remove(const std::string& path) override { return files.erase(path) == 1; }
    std::vector<std::string> Files(const std::string& folder) override {
        std::vector<std::string> names;
        for (const auto& [path, bytes] : files) {
            if (path.rfind(folder + "/", 0) == 0 &&
                path.find('/', folder.size() + 1) == std::string::npos) {
                names.push_back(path.substr(folder.size() + 1));
            }
        }
        return names;
    }
    std::optional<std::string> ReadFile(const std::string& path, std::size_t limit) override {
        const auto file = files.find(path);
        if (failRead || file == files.end() || file->second.size() > limit) {
            return std::nullopt;
        }
        return file->second;
    }
    std::string Stamp() override { return stamp; }

    // The names of the files in `folder`, sorted.
    std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names = Files(folder);
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    bool Inside(const std::string& path) const {
        const std::string folder = path.substr(0, path.rfind('/'));
        return folders.count(folder) == 1;
    }
};

}  // namespace sim_game
