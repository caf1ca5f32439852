/*
 * Carries out the backup disk calls on the real file system and keeps the pointer that decides
 * which disk callers get. File system errors come back as results, through error codes or stream
 * state. Writing and replacing take the system's own steps directly, so steps set with
 * SetReplaceSteps do not reach them.
 */
#include "platform/backup_disk.h"

#include "platform/file_replace.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace pantrix {
namespace {

namespace fs = std::filesystem;

// Paths are UTF-8 text, as the rest of the plug-in's file names.
fs::path Path(const std::string& text) {
    // The char8_t string makes the path read the bytes as UTF-8; on Windows a plain std::string
    // would be read in the system code page.
    return fs::path(std::u8string(text.begin(), text.end()));
}

class FileSystemDisk : public BackupDisk {
  public:
    bool MakeFolder(const std::string& folder) override {
        std::error_code error;
        fs::create_directories(Path(folder), error);
        // create_directories also returns false for a folder that already exists, so the answer
        // comes from this check instead.
        return fs::is_directory(Path(folder), error);
    }

    // The two steps of a file written whole, as every file Pantrix writes takes them.
    bool WriteFile(const std::string& path, std::string_view bytes) override {
        return disk::SystemReplaceSteps().writeNew(Path(path), bytes);
    }

    bool Replace(const std::string& from, const std::string& to) override {
        return disk::SystemReplaceSteps().moveOver(Path(from), Path(to));
    }

    bool Remove(const std::string& path) override {
        std::error_code error;
        // False also when there was no such file.
        return fs::remove(Path(path), error) && !error;
    }

    std::vector<std::string> Files(const std::string& folder) override {
        std::vector<std::string> names;
        std::error_code error;
        fs::directory_iterator it(Path(folder), error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            // Separate from the loop's error, so an entry whose type cannot be read is skipped
            // without ending the listing.
            std::error_code kind;
            if (it->is_regular_file(kind)) {
                const std::u8string name = it->path().filename().u8string();
                names.emplace_back(name.begin(), name.end());
            }
        }
        return names;
    }

    std::optional<std::string> ReadFile(const std::string& path, std::size_t limit) override {
        std::ifstream in(Path(path), std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        // The extra byte reveals a file over the limit: with limit 4, a 4-byte file reads 4 and
        // passes, a longer one reads 5 and is refused.
        std::string bytes(limit + 1, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (in.bad() || static_cast<std::size_t>(in.gcount()) > limit) {
            return std::nullopt;
        }
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        return bytes;
    }

    std::string Stamp() override {
        const std::time_t now =
            std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm local{};
#ifdef _WIN32
        localtime_s(&local, &now);
#else
        localtime_r(&now, &local);
#endif
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
        return text;
    }
};

// Not owned: a disk set here must outlive its use. Null selects RealDisk().
BackupDisk* g_disk = nullptr;

}  // namespace

BackupDisk& RealDisk() {
    static FileSystemDisk disk;
    return disk;
}

BackupDisk& Disk() {
    return g_disk != nullptr ? *g_disk : RealDisk();
}

void UseDisk(BackupDisk& disk) {
    g_disk = &disk;
}

}  // namespace pantrix
