// Wording of what is wrong with a JSON file, shared by the settings and supply point readers.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pantrix {

// "null", "an array", "a string", "the number 2.5", ...: names a value without quoting a string
// or container, which could be long.
std::string DescribeJsonValue(const nlohmann::json& value);

// The library's message without its "[json.exception...] " prefix, shortened to one log line.
std::string DescribeJsonError(const nlohmann::json::exception& error);

// Whether `bytes` holds more than blanks after the first value that `stream` (reading `bytes`)
// has just read: an object's value ends at its closing brace, where the stream then stands.
bool TextAfterValue(std::istream& stream, std::string_view bytes);

// Bytes outside printable ASCII written as <0xNN>, so a binary file or a cut through a multi-byte
// character leaves a log line readable.
std::string PlainAscii(std::string_view text);

}  // namespace pantrix
