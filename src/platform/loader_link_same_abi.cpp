// The loader seam for a loader built by the same compiler as this code: the tests' recording
// loader, pantrix-console's own log sink and the benchmarks.
#include <ios>

#include "platform/loader_link.h"

namespace pantrix {

const char* LoaderGameVersion() {
    return loader::GameVersion;
}

void WriteLogLine(loader::LogLevel level, std::span<const std::string_view> parts) {
    loader::LOG line(level);
    for (const std::string_view part : parts) {
        if (line.level >= loader::MinLogLevel) {
            line.s.write(part.data(), static_cast<std::streamsize>(part.size()));
        }
    }
}

}  // namespace pantrix
