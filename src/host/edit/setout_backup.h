// The backup of a save's 80 setout records before the session's first setout change of that save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/setout_backup_file.h"
#include "platform/host_memory.h"

namespace pantrix {

// Before the first change of save slot `slot` (its record at `slotRecord`) in this session: all 80
// setout records written to a backup file, and "[Pantrix] Setouts of save slot 1 backed up to
// PantrixBackups/slot1-20270105-141502.json" through Report. True when the save is backed up (now
// or before); false, with "[Pantrix] Backup could not be written, <run> skipped", when it could not
// be read or written: then nothing may change.
bool BackUpSetoutsOnce(HostMemory& memory, std::uint32_t slot, Address slotRecord,
                       std::string_view run);

// The name of the backup this session wrote of `slot`, empty before one.
const std::string& SessionBackup(std::uint32_t slot);

// The newest backup of `slot` that holds setout `setout`, leaving out `skip` (a backup made just
// now): its shown name and the record, or empty.
std::optional<std::string> NewestBackupOf(std::uint32_t slot, std::int32_t setout,
                                          const std::string& skip, SetoutBytes& record);

// Forgets which saves were backed up (tests start a new session).
void ResetSetoutBackups();

}  // namespace pantrix
