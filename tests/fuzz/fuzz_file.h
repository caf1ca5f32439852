// A plugins folder of the fuzzer process's own, into which each input is written as one file, so
// that the readers run exactly as the plug-in runs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace fuzz_file {

// Created on first use, removed when the process exits.
const std::filesystem::path& Folder();

// Replaces `name` in Folder() with the input's bytes, and empties the recorded log.
void Put(const char* name, const std::uint8_t* data, std::size_t size);

}  // namespace fuzz_file
