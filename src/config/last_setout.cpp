#include "config/last_setout.h"

#include <fstream>
#include <string>
#include <string_view>

#include "config/file_text.h"
#include "config/files.h"
#include "game/memory_map.h"
#include "log/log.h"

namespace pantrix {

std::int32_t g_currentSetout = 0;

namespace {

bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

}  // namespace

LastSetoutFile ReadLastSetoutFile(const std::filesystem::path& pluginsFolder) {
    using Content = LastSetoutFile::Content;
    // Enough to tell every number outside 0..79 from one inside, and to show it in the log.
    constexpr std::size_t kShownDigits = 20;

    LastSetoutFile result;
    const FileText file = ReadFileText(pluginsFolder / kLastSetoutFileName);
    if (file.status == FileText::Status::Missing) {
        return result;
    }
    std::string_view text = file.bytes;
    std::string problem = file.problem;
    // Editors that save "Unicode" write UTF-16 with a byte-order mark; read byte by byte, it would
    // give setout 0, and the next save would overwrite the player's number.
    if (file.status == FileText::Status::Read &&
        (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))) {
        problem = "UTF-16 text, which Pantrix cannot read (save it as UTF-8)";
    }
    if (!problem.empty()) {
        result.content = Content::Unreadable;
        LogInfo("[Pantrix] PantrixLastSet.log: ", problem,
                file.status == FileText::Status::NotAFile
                    ? "; the last setout can be neither read nor saved"
                    : "; the current setout stays");
        return result;
    }
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);  // the UTF-8 byte-order mark some editors put first
    }

    std::size_t at = 0;
    const auto next = [&]() -> int {
        return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1;
    };
    int c = next();
    while (IsSpace(c)) {
        c = next();
    }
    if (c == -1) {
        result.content = Content::Blank;
        return result;
    }
    std::string written;
    if (c == '+' || c == '-') {
        written += static_cast<char>(c);
        c = next();
    }
    result.content = Content::Setout;
    if (!IsDigit(c)) {
        return result;  // a letter first: setout 0
    }
    // Digits beyond the first few cannot bring the value back into 0..79, so the value stops
    // growing there instead of overflowing.
    std::int64_t value = 0;
    std::size_t digits = 0;
    for (; IsDigit(c); c = next(), ++digits) {
        if (value <= 1000) {
            value = value * 10 + (c - '0');
        }
        if (digits < kShownDigits) {
            written += static_cast<char>(c);
        } else if (digits == kShownDigits) {
            written += "...";
        }
    }
    if (written.front() == '-') {
        value = -value;
    }
    if (!host_map::IsSetoutNumber(value)) {
        result.content = Content::OutOfRange;
        result.written = written;
        LogInfo("[Pantrix] PantrixLastSet.log holds ", written,
                ", not a setout from 0 to 79; the current setout stays");
        return result;
    }
    result.setout = static_cast<std::int32_t>(value);
    return result;
}

bool WriteLastSetout(const std::filesystem::path& pluginsFolder, std::int32_t number) {
    // Binary, so that the file holds exactly these bytes on every platform.
    std::ofstream file(pluginsFolder / kLastSetoutFileName, std::ios::binary | std::ios::trunc);
    if (!file.is_open()) {
        return false;
    }
    const std::string text = std::to_string(number);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    return !file.fail();
}

void SaveLastSetout() {
    WriteLastSetout(kPluginsFolder, g_currentSetout);
}

}  // namespace pantrix
