// The control channel's reply lines and the text forms of host bytes they carry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace hostsim {

// Reply lines: every one is a JSON object on one line starting with {"ok":, so a driver can tell
// them from the stand-in loader's log lines, which start with a date. OkReply adds the members of
// `fields` (an object) after "ok".
std::string OkReply(const nlohmann::json& fields);
std::string ErrorReply(std::string_view error);

// Host bytes as a JSON-safe string: each byte becomes the code point of the same value.
std::string BytesAsText(std::string_view bytes);
std::string Hex(const unsigned char* bytes, std::size_t size);

}  // namespace hostsim
