#include "config/file_text.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "config/files.h"

namespace pantrix {

namespace {

namespace fs = std::filesystem;

FileText Refused(FileText::Status status, std::string problem) {
    FileText result;
    result.status = status;
    result.problem = std::move(problem);
    return result;
}

// File names on Windows match whatever their case.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

}  // namespace

FileText ReadStreamText(std::istream& in, std::uintmax_t limit) {
    using Status = FileText::Status;
    const std::string tooLarge = "more than the " + std::to_string(limit) + " bytes Pantrix reads";

    // A huge file is refused without reading any of it.
    const std::streampos end = in.seekg(0, std::ios::end).tellg();
    if (end != std::streampos(-1)) {
        const auto size = static_cast<std::uintmax_t>(static_cast<std::streamoff>(end));
        if (size > limit) {
            return Refused(Status::TooLarge, std::to_string(size) + " bytes, " + tooLarge);
        }
        if (!in.seekg(0, std::ios::beg)) {
            return Refused(Status::ReadError, "could not be read");
        }
    } else {
        in.clear();  // a stream that cannot seek is read as it comes
    }

    FileText result;
    char buffer[16 * 1024];
    while (result.bytes.size() <= limit) {
        const std::uintmax_t room = limit + 1 - result.bytes.size();
        const auto want =
            static_cast<std::streamsize>(std::min<std::uintmax_t>(sizeof buffer, room));
        in.read(buffer, want);
        result.bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (in.gcount() < want) {
            break;
        }
    }
    if (in.bad()) {
        return Refused(Status::ReadError, "could not be read");
    }
    if (result.bytes.size() > limit) {
        return Refused(Status::TooLarge, tooLarge);  // it grew after its size was taken
    }
    result.status = Status::Read;
    return result;
}

bool NameTaken(const fs::path& path) {
    std::error_code error;
    if (fs::status(path, error).type() != fs::file_type::not_found) {
        return true;
    }
    const std::string wanted = Lower(path.filename().string());
    for (fs::directory_iterator entry(path.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        if (Lower(entry->path().filename().string()) == wanted) {
            return true;
        }
    }
    return false;
}

FileText ReadFileText(const fs::path& path) {
    using Status = FileText::Status;
    // Opening a named pipe would wait for a writer, forever; a folder opens on some systems and
    // reads as empty. Where the type cannot be told, the open decides.
    std::error_code error;
    const fs::file_type type = fs::status(path, error).type();
    if (type == fs::file_type::none) {
        // Something stands under the name, yet it cannot be followed: a link that leads back to
        // itself, or a folder on the way that may not be entered.
        return Refused(Status::NotAFile, error == std::errc::too_many_symbolic_link_levels
                                             ? "a link that leads back to itself, not a file"
                                             : "cannot be examined (" + error.message() + ")");
    }
    switch (type) {
        case fs::file_type::not_found:
            if (NameTaken(path)) {
                // Listed in its folder, yet not there to look at: Wine shows a link to a device
                // such as /dev/zero so, and would read it without end.
                return Refused(Status::NotAFile, "not a regular file");
            }
            return {};
        case fs::file_type::directory:
            return Refused(Status::NotAFile, "a folder, not a file");
        case fs::file_type::fifo:
            return Refused(Status::NotAFile, "a named pipe, not a file");
        case fs::file_type::block:
        case fs::file_type::character:
        case fs::file_type::socket:
            return Refused(Status::NotAFile, "a device or socket, not a file");
        default:
            break;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        // It is there but will not open: a device some systems show as a file (Wine does so with
        // /dev/zero), or a file that may not be read.
        return Refused(Status::NotAFile, "cannot be opened as a file");
    }
    return ReadStreamText(in, kMaxFileBytes);
}

}  // namespace pantrix
