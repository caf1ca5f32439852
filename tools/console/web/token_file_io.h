// The system's part of keeping the token: the settings folder, and reading and writing a file
// only its user may read.
#pragma once

#include <filesystem>
#include <string>

namespace pantrix::tool {

/// The folder settings go in by the system's rules; empty when none is known.
std::filesystem::path SystemSettingsFolder();

struct TokenFileText {
    enum class Result {
        Read,        // `text` holds what the file holds
        Missing,     // no file yet
        Unreadable,  // `why` says why
        Shared,      // others may read it; `why` says how
    };
    Result result = Result::Missing;
    std::string text;
    std::string why;
};

/// At most a small file's worth of `file`, if only its user may read it.
TokenFileText ReadPrivateFile(const std::filesystem::path& file);

/// Puts `text` in `file` (in `folder`, made if need be), readable by its user only; replaces a
/// file that was there. Returns why it could not, or nothing.
std::string WritePrivateFile(const std::filesystem::path& folder, const std::filesystem::path& file,
                             const std::string& text);

}  // namespace pantrix::tool
