#include "platform/file_replace.h"

#include <fstream>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace pantrix::disk {
namespace {

namespace fs = std::filesystem;

bool WriteNew(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    out.close();
    return !out.fail();
}

bool MoveOver(const fs::path& from, const fs::path& to) {
#if defined(_WIN32)
    // Write-through: the move is on the disk when the call returns.
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    std::error_code error;
    fs::rename(from, to, error);  // atomic on POSIX
    return !error;
#endif
}

ReplaceSteps g_steps{&WriteNew, &MoveOver};

}  // namespace

ReplaceSteps SystemReplaceSteps() {
    return {&WriteNew, &MoveOver};
}

void SetReplaceSteps(const ReplaceSteps& steps) {
    g_steps = steps;
}

bool ReplaceFileWhole(const fs::path& path, std::string_view bytes) {
    fs::path temporary = path;
    temporary += ".new";
    if (g_steps.writeNew(temporary, bytes) && g_steps.moveOver(temporary, path)) {
        return true;
    }
    std::error_code error;
    fs::remove(temporary, error);  // whatever was written of it; the file itself is untouched
    return false;
}

}  // namespace pantrix::disk
