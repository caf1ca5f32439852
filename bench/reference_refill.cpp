/*
 * Fills the carried entries from the current setout and, unless NoStock is set, balances the
 * difference against storage. ReferenceRefill finds the setout through the cached addresses and
 * stops when its name is empty or unreadable. ReferenceSettle has to run before the copy, because
 * it reads the old carried entries that the copy overwrites. The trailing block and the report
 * come last.
 */
#include "reference_refill.h"

#include <cstdint>
#include <string>
#include <unordered_map>

#include "config/last_setout.h"
#include "config/settings.h"
#include "game/memory_map.h"
#include "host/save/host_addresses.h"
#include "link/console_link.h"
#include "log/log.h"

namespace {

using namespace pantrix;
using namespace pantrix::host_map;

std::int32_t Count(HostMemory& memory, Address entry) {
    return static_cast<std::int32_t>(memory.ReadU32(entry + 4).value_or(0));
}

// Keeps the low 32 bits, so 2147483647 + 1 becomes -2147483648 instead of overflowing a signed
// type.
std::int32_t Wrap(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// The balance of an id is carried minus wanted: carrying 10 and wanting 4 leaves 6 to store,
// carrying none and wanting 20 leaves -20 to take.
void ReferenceSettle(HostMemory& memory, Address setout) {
    const HostAddresses& at = g_hostAddresses;
    std::unordered_map<std::uint32_t, std::int32_t> balance;
    for (std::uint32_t i = 0; i < kCarriedCount; ++i) {
        const Address wanted = setout + kSetoutItems + i * 16;
        const Address carried = at.CarriedItems + 8 + i * 16;
        auto& b1 = balance[memory.ReadU32(wanted).value_or(0)];
        b1 = Wrap(std::int64_t{b1} - Count(memory, wanted));
        auto& b2 = balance[memory.ReadU32(carried).value_or(0)];
        b2 = Wrap(std::int64_t{b2} + Count(memory, carried));
    }
    for (std::uint32_t j = 0; j < kStorageCount; ++j) {
        const Address entry = at.Storage + j * 16;
        const std::uint32_t id = memory.ReadU32(entry).value_or(0);
        auto found = balance.find(id);
        // Zero means nothing to move or already settled, so a second storage entry with the same
        // id is left alone.
        if (found == balance.end() || found->second == 0) {
            continue;
        }
        const std::int32_t sum = Wrap(std::int64_t{found->second} + Count(memory, entry));
        // 5000 stored with a balance of -20 becomes 4980. A sum of exactly 0 keeps the id with
        // count 0, and the entry then counts as free below.
        if (sum > 9999) {
            memory.WriteU32(entry + 4, 9999);
        } else if (sum < 0) {
            memory.StoreZero8(entry);
        } else {
            memory.WriteU32(entry + 4, static_cast<std::uint32_t>(sum));
        }
        found->second = 0;
    }
    // Nonzero balances left here matched no storage entry. A surplus takes the first entry with
    // count 0; when there is none, nothing is written.
    for (const auto& [id, b] : balance) {
        if (b > 0) {
            for (std::uint32_t j = 0; j < kStorageCount; ++j) {
                const Address entry = at.Storage + j * 16;
                if (Count(memory, entry) == 0) {
                    LogInfo("[Pantrix] NewItem ", static_cast<std::int32_t>(id), " c ", b);
                    memory.WriteU32(entry, id);
                    memory.WriteU32(entry + 4, static_cast<std::uint32_t>(b));
                    break;
                }
            }
        } else if (b < 0) {
            LogInfo("[Pantrix] NotEnough ", static_cast<std::int32_t>(id), " c ", b);
        }
    }
}

}  // namespace

void ReferenceRefill(HostMemory& memory) {
    const std::int32_t n = g_currentSetout;
    const Address setout = g_hostAddresses.Setouts + static_cast<std::uint64_t>(n) * kSetoutStride;
    const std::string name = memory.ReadText(setout + kSetoutName, kSetoutNameSize).value_or("");
    if (name.empty()) {
        Report("[Pantrix] setout is empty");
        return;
    }
    if (!g_settings.NoStock) {
        ReferenceSettle(memory, setout);
    }
    for (std::uint32_t i = 0; i < kCarriedCount; ++i) {
        const Address wanted = setout + kSetoutItems + i * 16;
        const Address carried = g_hostAddresses.CarriedItems + 8 + i * 16;
        memory.WriteU32(carried, memory.ReadU32(wanted).value_or(0));
        memory.WriteU32(carried + 4, memory.ReadU32(wanted + 4).value_or(0));
    }
    memory.CopyBlock(setout + kSetoutTail, g_hostAddresses.LiveTail, kTailSize);
    Report("[Pantrix] Pantrix form Set" + std::to_string(n) + " [" + name + "]");
}
