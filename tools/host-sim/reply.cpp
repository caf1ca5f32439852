/*
 * Builds reply lines as text so that "ok" comes first, and converts raw bytes to forms JSON can
 * carry.
 */
#include "reply.h"

#include <nlohmann/json.hpp>

namespace hostsim {

std::string OkReply(const nlohmann::json& fields) {
    std::string reply = R"({"ok":true)";
    if (fields.is_object() && !fields.empty()) {
        const std::string members = fields.dump();
        reply += ',';
        // Drops the outer braces of the dump: {"a":1} has 7 characters, and the 5 from index 1 are
        // "a":1.
        reply.append(members, 1, members.size() - 2);
    }
    reply += '}';
    return reply;
}

std::string ErrorReply(std::string_view error) {
    // The dump throws on invalid UTF-8, hence the conversion of the message first.
    return R"({"ok":false,"error":)" + nlohmann::json(BytesAsText(error)).dump() + "}";
}

std::string BytesAsText(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text.push_back(c);
        } else {
            // Two-byte UTF-8 form: 0xE9 becomes 0xC3 0xA9.
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0xF]);
    }
    return text;
}

}  // namespace hostsim
