/*
 * Finds the settings folder from the environment and keeps a small text there that belongs to one
 * user, on systems other than Windows. Reading opens the file first and then judges the open
 * descriptor by kind, owner and mode before a byte is taken. Writing fills a new file beside the
 * old one and renames it into place. No state is shared between calls; failures come back as a
 * result or a text, with the reason taken from errno.
 */
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "web/token_file_io.h"

namespace pantrix::tool {

namespace {

// A longer file is cut to its first 256 bytes without an error.
constexpr std::size_t kMostBytes = 256;

std::string Reason(int error) {
    return std::generic_category().message(error);
}

// Masks off the file type bits: 0100644 gives "mode 0644".
std::string Mode(mode_t mode) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "mode %04o", static_cast<unsigned>(mode & 07777));
    return text.data();
}

}  // namespace

std::filesystem::path SystemSettingsFolder() {
    // A relative XDG_CONFIG_HOME is to be ignored, as the XDG rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An unset, empty or relative value falls through to HOME.
    if (config != nullptr && config[0] == '/') {
        return std::filesystem::path(config) / "pantrix";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".config" / "pantrix";
    }
    return {};
}

TokenFileText ReadPrivateFile(const std::filesystem::path& file) {
    TokenFileText found;
    // Not through a link, nor held up by a pipe in the file's place.
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        found.result =
            error == ENOENT ? TokenFileText::Result::Missing : TokenFileText::Result::Unreadable;
        found.why = error == ELOOP ? "it is a link, not a file" : Reason(error);
        return found;
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so the checks hold for the very file that is
    // read, even if the name is given to another meanwhile.
    if (fstat(fd, &info) != 0) {
        found.result = TokenFileText::Result::Unreadable;
        found.why = Reason(errno);
    } else if (!S_ISREG(info.st_mode)) {
        found.result = TokenFileText::Result::Unreadable;
        found.why = "not a file";
    } else if (info.st_uid != geteuid()) {
        found.result = TokenFileText::Result::Shared;
        found.why = "it belongs to another user";
    } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // One bit for group or others is enough: 0640 & 0077 leaves 0040, so the file is refused.
        found.result = TokenFileText::Result::Shared;
        found.why = Mode(info.st_mode);
    } else {
        std::array<char, kMostBytes> buffer{};
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            found.result = TokenFileText::Result::Unreadable;
            found.why = Reason(errno);
        } else {
            found.result = TokenFileText::Result::Read;
            found.text.assign(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    close(fd);
    return found;
}

std::string WritePrivateFile(const std::filesystem::path& folder, const std::filesystem::path& file,
                             const std::string& text) {
    std::error_code error;
    // Its error is dropped: if a parent is still lacking, mkdir below fails and gives the reason.
    // Only the last folder is made with 0700, and one that exists keeps its mode.
    std::filesystem::create_directories(folder.parent_path(), error);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Reason(errno);
    }
    // A new file, then renamed over the old one: whoever had the old one open never sees this
    // token, and a file that others could read is replaced, not changed.
    const std::filesystem::path fresh =
        folder / (std::string(file.filename()) + "." + std::to_string(getpid()) + ".new");
    // A leftover of the same name, such as web-token.1234.new, would make O_EXCL fail.
    unlink(fresh.c_str());
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Reason(errno);
    }
    // fchmod sets exactly 0600 whatever the umask took away. fsync comes before the rename, so the
    // name never moves to text not yet flushed.
    const bool written = fchmod(fd, 0600) == 0 &&
                         write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         fsync(fd) == 0;
    const int writeError = errno;
    // close stands first so that it runs even after a failed write; errno was saved above because
    // close may change it.
    if (close(fd) != 0 || !written) {
        const int closeError = written ? errno : writeError;
        unlink(fresh.c_str());
        return Reason(closeError);
    }
    if (rename(fresh.c_str(), file.c_str()) != 0) {
        const int renameError = errno;
        unlink(fresh.c_str());
        return Reason(renameError);
    }
    return {};
}

}  // namespace pantrix::tool
#endif
