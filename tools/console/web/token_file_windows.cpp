/*
 * Does the same work on Windows, where privacy rests on the folder under APPDATA and not on a
 * check of each file. Reading looks at the file's kind and then takes up to 256 bytes; writing
 * makes the folder and overwrites the file in place.
 */
#if defined(_WIN32)
#include <windows.h>

#include <array>
#include <fstream>
#include <string>
#include <system_error>

#include "web/token_file_io.h"

namespace pantrix::tool {

namespace {

constexpr std::size_t kMostBytes = 256;

}  // namespace

std::filesystem::path SystemSettingsFolder() {
    // The user's own roaming folder: only that user (and the system's administrators) may read
    // what is in it.
    std::array<wchar_t, 32768> value{};
    const DWORD length =
        GetEnvironmentVariableW(L"APPDATA", value.data(), static_cast<DWORD>(value.size()));
    // Zero means unset or empty; on success the length leaves out the closing null, so a length of
    // the buffer's size or more means the value did not fit.
    if (length == 0 || length >= value.size()) {
        return {};
    }
    return std::filesystem::path(std::wstring(value.data(), length)) / L"Pantrix";
}

TokenFileText ReadPrivateFile(const std::filesystem::path& file) {
    TokenFileText found;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    // Tested before `error`, so a file that is not there counts as Missing even if an error is set
    // too.
    if (status.type() == std::filesystem::file_type::not_found) {
        found.result = TokenFileText::Result::Missing;
        return found;
    }
    // symlink_status does not follow links, so a link is refused here as "not a file".
    if (error || status.type() != std::filesystem::file_type::regular) {
        found.result = TokenFileText::Result::Unreadable;
        found.why = error ? error.message() : "not a file";
        return found;
    }
    std::ifstream in(file, std::ios::binary);
    std::array<char, kMostBytes> buffer{};
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // A file shorter than the buffer sets both the fail and the end flags, which is a good read;
    // failure without the end flag is an error.
    if (!in && !in.eof()) {
        found.result = TokenFileText::Result::Unreadable;
        found.why = "it cannot be opened";
        return found;
    }
    found.result = TokenFileText::Result::Read;
    found.text.assign(buffer.data(), static_cast<std::size_t>(in.gcount()));
    return found;
}

std::string WritePrivateFile(const std::filesystem::path& folder, const std::filesystem::path& file,
                             const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return error.message();
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Tested after close, which flushes, so a late write error is seen as well as a failed open.
    if (!out) {
        return "it cannot be written";
    }
    return {};
}

}  // namespace pantrix::tool
#endif
