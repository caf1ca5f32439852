/*
 * Tells which save slot is being played by sampling the slots' activity counters twice, two
 * seconds apart, and picking one that moved on. That slot's number and record addresses go into
 * g_hostAddresses first, and the player's stage is tested only afterwards. A false result can
 * therefore still leave the cache pointing at the newly found slot.
 */
#include "host/save/detect.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include <string>

#include "console/report_texts.h"
#include "game/memory_map.h"
#include "host/save/host_addresses.h"
#include "link/console_link.h"
#include "log/log.h"
#include "platform/os.h"

namespace pantrix {
namespace {

using namespace host_map;

std::optional<std::uint32_t> ReadSlotCounter(HostMemory& memory, std::uint32_t slot) {
    const auto chain = SlotCounterChain(slot);
    const std::optional<Address> address =
        ResolveChain(memory, g_hostAddresses.ModuleBase + kSaveDataAnchor, chain);
    return address ? memory.ReadU32(*address) : std::nullopt;
}

// Three readings, or none when a link of any counter chain cannot be read (no save loaded yet).
std::optional<std::array<std::uint32_t, kSlotCount>> ReadSlotCounters(HostMemory& memory) {
    std::array<std::uint32_t, kSlotCount> counters{};
    for (std::uint32_t slot = 0; slot < kSlotCount; ++slot) {
        const std::optional<std::uint32_t> counter = ReadSlotCounter(memory, slot);
        if (!counter) {
            return std::nullopt;
        }
        counters[slot] = *counter;
    }
    return counters;
}

}  // namespace

bool DetectSaveSlot() {
    HostMemory& memory = Memory();
    const auto before = ReadSlotCounters(memory);
    // Waited even when nothing could be read, so that the caller's polling keeps its pace.
    os::Wait(std::chrono::milliseconds(2000));
    const auto after = ReadSlotCounters(memory);
    if (!before || !after) {
        return false;
    }

    std::optional<std::uint32_t> loaded;
    // The lowest-numbered slot that advanced wins, as the loop stops at the first. A counter going
    // from 0xFFFFFFFE to 1 differs by 3 and counts as advanced; one that stood still or went back
    // does not.
    for (std::uint32_t slot = 0; slot < kSlotCount && !loaded; ++slot) {
        if (CounterAdvanced((*before)[slot], (*after)[slot])) {
            loaded = slot;
        }
    }
    if (!loaded) {
        return false;
    }

    return UseSaveSlot(memory, *loaded) && PlayerInPlayableStage(memory);
}

bool UseSaveSlot(HostMemory& memory, std::uint32_t slot, SlotLine line) {
    const std::optional<Address> record =
        ResolveChain(memory, g_hostAddresses.ModuleBase + kSaveDataAnchor, SlotRecordChain(slot));
    if (!record) {
        return false;
    }
    // Stored only once the record has resolved, so a failed call leaves the earlier slot and its
    // addresses matching each other.
    g_hostAddresses.SaveSlot = slot;
    PointAddressesAt(*record);
    if (line == SlotLine::Reported) {
        Report(std::string(report_text::kLoadedSlot) + std::to_string(slot));
    } else {
        LogInfo(std::string(report_text::kLoadedSlot), slot);
    }
    return true;
}

bool PlayerInPlayableStage(HostMemory& memory) {
    const Address playerAnchor = g_hostAddresses.ModuleBase + kPlayerAnchor;
    const std::optional<Address> readinessAddress =
        ResolveChain(memory, playerAnchor, kReadinessChain);
    const std::optional<std::uint32_t> readiness =
        readinessAddress ? memory.ReadU32(*readinessAddress) : std::nullopt;
    if (!readiness || *readiness == 0) {
        return false;
    }

    const std::optional<Address> stageIdAddress = ResolveChain(memory, playerAnchor, kStageIdChain);
    if (!stageIdAddress) {
        return false;
    }
    const std::optional<std::uint32_t> stageId = memory.ReadU32(*stageIdAddress);
    // One unsigned comparison tests both ends of the range, because an id below the first stage
    // wraps to a huge number. With a range of 10 to 20, id 9 gives 4294967295, which is above 10,
    // and is refused.
    if (!stageId || *stageId - kFirstPlayableStage > kLastPlayableStage - kFirstPlayableStage) {
        return false;
    }

    // The position is not read here; it is enough that its chain leads to an address.
    return ResolveChain(memory, playerAnchor, kPositionChain).has_value();
}

}  // namespace pantrix
