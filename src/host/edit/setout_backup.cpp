/*
 * Keeps at most one backup per save slot and session, and finds older ones for a restore.
 * g_sessionBackups is the shared state: the file name at a slot's index both names the backup and
 * marks the slot as done.
 */
#include "host/edit/setout_backup.h"

#include <array>
#include <string>

#include "console/report_texts.h"
#include "game/memory_map.h"
#include "link/console_link.h"

namespace pantrix {
namespace {

namespace text = report_text;

std::array<std::string, host_map::kSlotCount> g_sessionBackups;

}  // namespace

bool BackUpSetoutsOnce(HostMemory& memory, std::uint32_t slot, Address slotRecord,
                       std::string_view run) {
    if (slot >= g_sessionBackups.size()) {
        Report(text::Skipped(text::kBackupNotWritten, run));
        return false;
    }
    // The name is stored only after a successful write, so a failed attempt is made again at the
    // next change.
    if (!g_sessionBackups[slot].empty()) {
        return true;
    }
    // About 150 KB: not on the worker's stack.
    static SetoutRecords records;
    std::optional<std::string> written;
    if (memory.ReadBlock(slotRecord + host_map::kSetouts, records.data(),
                         host_map::kSetoutsBytes)) {
        // Runs only when the whole block was read; a failed read leaves `written` empty and shares
        // the refusal below.
        written = WriteSetoutBackup(slot, records);
    }
    if (!written) {
        Report(text::Skipped(text::kBackupNotWritten, run));
        return false;
    }
    g_sessionBackups[slot] = *written;
    Report(std::string(text::kBackedUp) + std::to_string(slot) + std::string(text::kBackedUpTo) +
           *written);
    return true;
}

const std::string& SessionBackup(std::uint32_t slot) {
    // Static because a reference is returned and must outlive the call for a slot out of range.
    static const std::string kNone;
    return slot < g_sessionBackups.size() ? g_sessionBackups[slot] : kNone;
}

std::optional<std::string> NewestBackupOf(std::uint32_t slot, std::int32_t setout,
                                          const std::string& skip, SetoutBytes& record) {
    for (const std::string& name : SetoutBackups(slot)) {
        if (name == skip) {
            continue;
        }
        const std::optional<std::string> backup = ReadSetoutBackup(name);
        // A backup that cannot be read, or lacks this setout, is passed over for the next name.
        // The first match wins, so this relies on SetoutBackups listing the newest first.
        if (backup && ReadBackedUpSetout(*backup, setout, record)) {
            return name;
        }
    }
    return std::nullopt;
}

void ResetSetoutBackups() {
    g_sessionBackups.fill(std::string());
}

}  // namespace pantrix
