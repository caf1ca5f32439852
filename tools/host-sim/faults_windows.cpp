// Breaking the host's data on purpose, as a game tearing it down would: pointers nulled or put
// back, regions freed, decommitted or re-protected, and one storage page made no-access.
#include <windows.h>

#include <cstdint>
#include <string>

#include "faults.h"
#include "flipping.h"
#include "game/memory_map.h"
#include "game_writes.h"
#include "reply.h"
#include "world.h"

namespace hostsim {
namespace {

namespace map = pantrix::host_map;
using nlohmann::json;

std::string DamageRegion(Region& region, Damage damage) {
    // Compared by address: only the save data is flipped, so the player region can still be
    // damaged while the flipping thread runs.
    if (&region == &g_world.saveData && Flipping()) {
        return ErrorReply("save data is being flipped: flip stop first");
    }
    // Freed is final. The released address range may since belong to another allocation, so no
    // later damage or repair may touch it.
    if (region.state == Region::State::Freed) {
        return ErrorReply(std::string(region.name) + " was freed");
    }
    // VirtualProtect fails without a place for the old protection, even though the value is not
    // used here.
    DWORD old = 0;
    bool done = false;
    switch (damage) {
        case Damage::Free:
            // MEM_RELEASE demands size 0 and gives up the whole reservation. Decommitting below
            // keeps the addresses reserved, which is what lets ReadWrite bring the region back at
            // the same base.
            done = VirtualFree(region.base, 0, MEM_RELEASE) != 0;
            region.state = Region::State::Freed;
            break;
        case Damage::Decommit:
            done = VirtualFree(region.base, region.size, MEM_DECOMMIT) != 0;
            region.state = Region::State::Decommitted;
            break;
        case Damage::NoAccess:
            done = VirtualProtect(region.base, region.size, PAGE_NOACCESS, &old) != 0;
            region.state = Region::State::Dead;
            break;
        case Damage::Guard:
            // The first touch of a guard page raises an exception and clears the guard on that
            // page. A read by the host itself would use it up, so the region is recorded as Dead,
            // just like a no-access one.
            done = VirtualProtect(region.base, region.size, PAGE_READWRITE | PAGE_GUARD, &old) != 0;
            region.state = Region::State::Dead;
            break;
        case Damage::ReadOnly:
            done = VirtualProtect(region.base, region.size, PAGE_READONLY, &old) != 0;
            region.state = Region::State::ReadOnly;
            break;
        case Damage::ReadWrite:
            // A decommitted region comes back zero-filled, as fresh pages do.
            if (region.state == Region::State::Decommitted) {
                // VirtualProtect works only on committed pages, so a decommitted region needs a
                // new commit instead.
                done =
                    VirtualAlloc(region.base, region.size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
            } else {
                done = VirtualProtect(region.base, region.size, PAGE_READWRITE, &old) != 0;
            }
            region.state = Region::State::ReadWrite;
            break;
        default:
            break;
    }
    if (!done) {
        return ErrorReply(std::string(region.name) + ": the system refused, error " +
                          std::to_string(GetLastError()));
    }
    return OkReply(json::object());
}

// The page that holds the data slot's last storage entries. It holds no other field the plug-in
// touches: the carried items end more than a page before the storage does.
unsigned char* StoragePage() {
    // Starting from the last byte matters when storage ends on a page boundary: an end at 0x13000
    // has its last byte at 0x12FFF, which rounds down to page 0x12000, not to the page after the
    // storage.
    const auto last = AddressOf(StorageEntries(g_world.dataSlot) + map::kStorageBytes - 1);
    return reinterpret_cast<unsigned char*>(last & ~std::uintptr_t{0xFFF});
}
// The page can start at most 0x1000 bytes before the storage's end, so this bound holds wherever
// the slot's record lies within a page.
static_assert(map::kStorage + map::kStorageBytes - 0x1000 >=
              map::kCarriedItems + map::kCarriedBytes);

// NoAccess kills the page; any other damage value brings the dead one back. The caller holds the
// world lock.
std::string DamageStoragePage(Damage damage) {
    if (Flipping()) {
        return ErrorReply("save data is being flipped: flip stop first");
    }
    if (GameWriting()) {
        return ErrorReply("the game is writing items: game-writes stop first");
    }
    // Requiring a writable region means that PAGE_READWRITE below gives the page back the
    // protection its neighbours have.
    if (!g_world.saveData.writable()) {
        return Refused(g_world.saveData);
    }
    const bool dead = damage == Damage::NoAccess;
    // The repair uses the remembered address because the data slot may have changed: a page killed
    // in slot 0 is still the one restored after slot 1 is selected.
    unsigned char* page = dead ? StoragePage() : g_world.deadStoragePage;
    if (page == nullptr) {
        return OkReply(json::object());
    }
    DWORD old = 0;
    if (VirtualProtect(page, 0x1000, dead ? PAGE_NOACCESS : PAGE_READWRITE, &old) == 0) {
        return ErrorReply("storage page: the system refused, error " +
                          std::to_string(GetLastError()));
    }
    // Recorded only once the system has agreed, so a refused call leaves the earlier record
    // standing.
    g_world.deadStoragePage = dead ? page : nullptr;
    return OkReply(json{{"page", AddressOf(page)}});
}

// Nulls or restores one pointer the plug-in follows.
std::string Relink(Target target, bool repair) {
    unsigned char* holder = nullptr;
    const Region* holderRegion = nullptr;
    const Region* to = nullptr;
    // Each case names where the pointer is stored and the region it normally points to. The
    // anchors set no holderRegion, so the writable check below is skipped for them.
    switch (target) {
        case Target::SaveAnchor:
            holder = AnchorAt(map::kSaveDataAnchor);
            to = &g_world.saveObject;
            break;
        case Target::PlayerAnchor:
            holder = AnchorAt(map::kPlayerAnchor);
            to = &g_world.playerHolder;
            break;
        case Target::SaveDataLink:
            holderRegion = &g_world.saveObject;
            holder = g_world.saveObject.base + map::kSaveDataPointer;
            to = &g_world.saveData;
            break;
        case Target::PlayerLink:
            // This link goes through playerPresent, so the state command reports the same presence
            // that the link shows.
            g_world.playerPresent = repair;
            LinkPlayer();
            return OkReply(json::object());
        case Target::StageLink:
            holderRegion = &g_world.player;
            holder = g_world.player.base + map::kStageRecordPointer;
            to = &g_world.stageRecord;
            break;
        default:
            return ErrorReply("not a link");
    }
    if (holderRegion != nullptr && !holderRegion->writable()) {
        return Refused(*holderRegion);
    }
    // Only the pointer changes; the region behind it keeps its contents and protection.
    Store64(holder, repair ? AddressOf(to->base) : 0);
    return OkReply(json::object());
}

// Null means that the target is not a whole region, and BreakTarget then treats it as a link.
Region* RegionOf(Target target) {
    switch (target) {
        case Target::SaveData:
            return &g_world.saveData;
        case Target::Player:
            return &g_world.player;
        default:
            return nullptr;
    }
}

}  // namespace

std::string BreakTarget(const Break& command) {
    if (command.target == Target::StoragePage) {
        return DamageStoragePage(command.damage);
    }
    if (Region* region = RegionOf(command.target)) {
        return DamageRegion(*region, command.damage);
    }
    // Links come back only with Repair, and any other damage nulls them; regions come back with
    // ReadWrite.
    return Relink(command.target, command.damage == Damage::Repair);
}

}  // namespace hostsim
