// The backup files of a save's 80 setout records, under nativePC/plugins/PantrixBackups: one JSON
// file per backup, "slot<N>-<YYYYMMDD-HHMMSS>.json", written whole through the backup disk
// (platform/backup_disk.h), the newest kBackupsKept of each save kept.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/memory_map.h"

namespace pantrix {

inline constexpr const char* kBackupFolderName = "PantrixBackups";
inline constexpr std::size_t kBackupsKept = 20;

// One setout record as it lies in the save, byte for byte.
using SetoutBytes = std::array<std::uint8_t, host_map::kSetoutStride>;
using SetoutRecords = std::array<SetoutBytes, host_map::kSetoutCount>;

// The JSON text of a backup: per setout its number, its name as text (for the reader; bytes that
// are not UTF-8 replaced), and in hex its name field, entries, trailing block and the two parts
// Pantrix never touches.
std::string BackupText(std::uint32_t slot, const std::string& stamp, const SetoutRecords& records);

// Reads setout `setout` back from a backup's text into `record` (every part the text holds);
// false when the text is not such a backup or lacks that setout.
bool ReadBackedUpSetout(const std::string& text, std::int32_t setout, SetoutBytes& record);

// Writes a backup of save slot `slot` with the disk's time stamp: to a temporary file, then put in
// place; then removes that save's backups beyond the newest kBackupsKept. Its name as the lines
// show it ("PantrixBackups/slot1-20270105-141502.json"), or empty when it could not be written
// (nothing of it is left then).
std::optional<std::string> WriteSetoutBackup(std::uint32_t slot, const SetoutRecords& records);

// The backups of save slot `slot` as the lines show them, newest first.
std::vector<std::string> SetoutBackups(std::uint32_t slot);

// The text of a backup named as SetoutBackups names it; empty when it cannot be read.
std::optional<std::string> ReadSetoutBackup(const std::string& shown);

}  // namespace pantrix
