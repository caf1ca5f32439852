/*
 * Saves the setouts of a save slot as JSON files in a backup folder, lists those files and reads
 * single setouts back. WriteSetoutBackup builds the text, writes it under a temporary name, moves
 * it into place and then removes old backups of the same slot. Restoring goes the other way: a
 * path from SetoutBackups is given to ReadSetoutBackup, and its text to ReadBackedUpSetout. File
 * access and the time stamp come from Disk().
 */
#include "config/setout_backup_file.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "config/files.h"
#include "platform/backup_disk.h"

namespace pantrix {
namespace {

using json = nlohmann::json;
using namespace host_map;

// A backup is about 300 KB; anything much larger is not one.
constexpr std::size_t kMaxBackupBytes = 1024 * 1024;
constexpr std::string_view kSuffix = ".json";
// Added behind ".json", so IsBackupOf refuses a leftover temporary file and it is neither listed
// nor counted.
constexpr std::string_view kTemporary = ".tmp";

struct RecordPart {
    const char* key;
    std::uint64_t offset;
    std::size_t size;
};
// Writing and reading both follow this table, so changing a key or size makes existing backups
// unreadable.
constexpr std::array<RecordPart, 5> kParts{{
    {"head", kSetoutHead, kSetoutHeadSize},
    {"nameBytes", kSetoutName, kSetoutNameSize},
    {"entries", kSetoutItems, kSetoutItemsSize},
    {"middle", kSetoutMiddle, kSetoutMiddleSize},
    {"tail", kSetoutTail, kTailSize},
}};

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (std::size_t k = 0; k < size; ++k) {
        text[2 * k] = kDigits[bytes[k] >> 4];
        text[2 * k + 1] = kDigits[bytes[k] & 0xF];
    }
    return text;
}

int Nibble(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool FromHex(const std::string& text, std::uint8_t* bytes, std::size_t size) {
    if (text.size() != size * 2) {
        return false;
    }
    for (std::size_t k = 0; k < size; ++k) {
        const int high = Nibble(text[2 * k]);
        const int low = Nibble(text[2 * k + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes[k] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
}

std::string Folder() {
    return std::string(kPluginsFolder) + "/" + kBackupFolderName;
}

// The hyphen keeps slot 1 from matching the files of slot 10.
std::string Prefix(std::uint32_t slot) {
    return "slot" + std::to_string(slot) + "-";
}

// "slot1-20270105-141502.json": the prefix, 8 digits, "-", 6 digits, the suffix.
bool IsBackupOf(std::string_view name, std::uint32_t slot) {
    const std::string prefix = Prefix(slot);
    if (name.size() != prefix.size() + 15 + kSuffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(kSuffix)) {
        return false;
    }
    const std::string_view stamp = name.substr(prefix.size(), 15);
    for (std::size_t k = 0; k < stamp.size(); ++k) {
        if (k == 8 ? stamp[k] != '-' : (stamp[k] < '0' || stamp[k] > '9')) {
            return false;
        }
    }
    return true;
}

// Oldest first: the time stamp sorts as text.
std::vector<std::string> BackupNames(std::uint32_t slot) {
    std::vector<std::string> names;
    for (std::string& name : Disk().Files(Folder())) {
        if (IsBackupOf(name, slot)) {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::string BackupText(std::uint32_t slot, const std::string& stamp, const SetoutRecords& records) {
    json setouts = json::array();
    for (std::uint32_t n = 0; n < kSetoutCount; ++n) {
        const SetoutBytes& record = records[n];
        const auto* name = reinterpret_cast<const char*>(record.data() + kSetoutName);
        // The name stops at the first zero byte or at the end of its field, so an unterminated one
        // is not overrun. ReadBackedUpSetout ignores it and takes nameBytes.
        json entry = {{"setout", n},
                      {"name", std::string(name, std::find(name, name + kSetoutNameSize, '\0'))}};
        for (const RecordPart& part : kParts) {
            entry[part.key] = Hex(record.data() + part.offset, part.size);
        }
        setouts.push_back(std::move(entry));
    }
    const json file = {{"saveSlot", slot}, {"made", stamp}, {"setouts", std::move(setouts)}};
    // Without `replace`, dump would throw on a name that is not valid UTF-8; the exact bytes are
    // still in nameBytes.
    return file.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

// False can leave `record` partly overwritten, since the parts are decoded straight into it.
bool ReadBackedUpSetout(const std::string& text, std::int32_t setout, SetoutBytes& record) {
    try {
        const json file = json::parse(text);
        for (const json& entry : file.at("setouts")) {
            // The type test keeps a value such as 3.0 from matching setout 3. An entry without
            // "setout", met before the match, throws and ends the whole read with false.
            if (!entry.at("setout").is_number_integer() ||
                entry.at("setout").get<std::int64_t>() != setout) {
                continue;
            }
            for (const RecordPart& part : kParts) {
                const json& hex = entry.at(part.key);
                if (!hex.is_string() ||
                    !FromHex(hex.get<std::string>(), record.data() + part.offset, part.size)) {
                    return false;
                }
            }
            return true;
        }
    } catch (const json::exception&) {
        return false;
    }
    return false;
}

std::optional<std::string> WriteSetoutBackup(std::uint32_t slot, const SetoutRecords& records) {
    BackupDisk& disk = Disk();
    const std::string stamp = disk.Stamp();
    const std::string name = Prefix(slot) + stamp + std::string(kSuffix);
    const std::string folder = Folder();
    const std::string path = folder + "/" + name;
    const std::string temporary = path + std::string(kTemporary);
    if (!disk.MakeFolder(folder)) {
        return std::nullopt;
    }
    // The final name is given only after the text was written, so a reported write failure leaves
    // no half backup under it, and no old backup is removed.
    if (!disk.WriteFile(temporary, BackupText(slot, stamp, records)) ||
        !disk.Replace(temporary, path)) {
        disk.Remove(temporary);
        return std::nullopt;
    }
    const std::vector<std::string> names = BackupNames(slot);
    // Adding on the left avoids an unsigned wrap when there are fewer names than kBackupsKept.
    // Were that 10, 12 names would give k = 0 and 1, the two oldest.
    for (std::size_t k = 0; k + kBackupsKept < names.size(); ++k) {
        // After the clock is set back the new file can sort among the oldest; it is kept, and one
        // more than kBackupsKept remains.
        if (names[k] != name) {
            disk.Remove(folder + "/" + names[k]);
        }
    }
    return std::string(kBackupFolderName) + "/" + name;
}

std::vector<std::string> SetoutBackups(std::uint32_t slot) {
    std::vector<std::string> names = BackupNames(slot);
    std::reverse(names.begin(), names.end());
    for (std::string& name : names) {
        name = std::string(kBackupFolderName) + "/" + name;
    }
    return names;
}

// `shown` already begins with the backup folder's name, as the two functions above return it, so
// only the plug-ins folder goes in front.
std::optional<std::string> ReadSetoutBackup(const std::string& shown) {
    return Disk().ReadFile(std::string(kPluginsFolder) + "/" + shown, kMaxBackupBytes);
}

}  // namespace pantrix
