// The file system calls of the setout backups: one folder of whole files, each written to a
// temporary name and then put in place, so that a file of that name is always complete. Behind
// one interface, so that tests can make the disk fail.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pantrix {

class BackupDisk {
  public:
    virtual ~BackupDisk() = default;

    // Creates the folder (and its parents) unless it is there; false when it cannot be made.
    virtual bool MakeFolder(const std::string& folder) = 0;
    // Writes `bytes` as the whole of a new or truncated file and flushes it; false when any of it
    // could not be written.
    virtual bool WriteFile(const std::string& path, std::string_view bytes) = 0;
    // Puts `from` in the place of `to` in one step, replacing a file there; false when it failed.
    virtual bool Replace(const std::string& from, const std::string& to) = 0;
    virtual bool Remove(const std::string& path) = 0;
    // The names (not paths) of the regular files in the folder; empty when it cannot be read.
    virtual std::vector<std::string> Files(const std::string& folder) = 0;
    // A whole file of at most `limit` bytes; empty when it cannot be read or is larger.
    virtual std::optional<std::string> ReadFile(const std::string& path, std::size_t limit) = 0;
    // The local time as "YYYYMMDD-HHMMSS".
    virtual std::string Stamp() = 0;
};

// The disk the backups go to: the real file system unless a test chose another with UseDisk.
BackupDisk& Disk();
void UseDisk(BackupDisk& disk);
BackupDisk& RealDisk();

}  // namespace pantrix
