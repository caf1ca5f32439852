// One of the plug-in's files read whole, if it is a regular file within the size limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>

namespace pantrix {

struct FileText {
    enum class Status {
        Missing,    // no such file
        Read,       // `bytes` holds the whole file
        NotAFile,   // a folder, a named pipe, a device, a link loop, or it will not open
        TooLarge,   // more than the limit: not read
        ReadError,  // opened, but reading failed
    };
    Status status = Status::Missing;
    std::string bytes;
    // Unless Missing or Read: what is wrong, in words for a log line ("a folder, not a file").
    std::string problem;
};

// True when something stands under `path`, even what cannot be examined: a link that leads
// nowhere, or under Wine a link to a device, which its folder lists though it seems not to exist.
bool NameTaken(const std::filesystem::path& path);

// Reads the file at `path` as bytes (no line end translation) when it is a regular file of at most
// kMaxFileBytes. Never blocks on a named pipe and never reads more than one byte past the limit.
// Logs nothing.
FileText ReadFileText(const std::filesystem::path& path);

// The read itself, on an opened stream: its size first where the stream can tell it, then at most
// `limit` + 1 bytes, so that a file that grows while it is read is refused as well.
FileText ReadStreamText(std::istream& in, std::uintmax_t limit);

}  // namespace pantrix
