/*
 * Gives the fuzz targets one temporary folder per process and writes each input into it. Put
 * reaches the folder through Folder, so it exists before the first file is opened.
 */
#include "fuzz_file.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "recording_loader.h"

namespace fuzz_file {

namespace {

std::filesystem::path MakeFolder() {
    std::random_device random;
    // Two random numbers in the name keep fuzzers that run side by side out of each other's files.
    auto folder = std::filesystem::temp_directory_path() /
                  ("pantrix-fuzz-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto made = MakeFolder();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Folder(), ignored);
        });
        return made;
    }();
    return folder;
}

void Put(const char* name, const std::uint8_t* data, std::size_t size) {
    testing_loader::ClearLines();  // a long run must not keep every line it logged
    std::ofstream file(Folder() / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // A file that could not be opened also fails here; going on would let the reader see an
    // earlier input.
    if (!file.good()) {
        std::abort();
    }
}

}  // namespace fuzz_file
