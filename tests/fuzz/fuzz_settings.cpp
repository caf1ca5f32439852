// The settings reader on any file content: it never throws, never lets a DefaultSetout outside
// 0..79 through, and logs at most one line per key (or one for the whole file).
#include <cstdlib>

#include "config/settings.h"
#include "fuzz_file.h"
#include "recording_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_file::Put("Pantrix-config.json", data, size);
    const pantrix::Settings settings = pantrix::ReadSettings(fuzz_file::Folder());
    if (settings.DefaultSetout < 0 || settings.DefaultSetout > 79) {
        std::abort();
    }
    if (testing_loader::Lines().size() > 6) {
        std::abort();
    }
    return 0;
}
