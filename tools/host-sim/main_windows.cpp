// Simulated Tharnhold.exe: lays out the host data the plug-in reads at the real offsets, loads
// the stand-in loader from its own folder, advances the active slot's activity counter on a game
// thread and serves the control channel on stdin/stdout until "quit" (or the end of stdin).
//
// The host never queries key states: under Wine the "pressed since the last query" bit is shared
// by every poller, and the plug-in must be the only one.
#if defined(_WIN32)

#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include "command.h"
#include "game_writer.h"
#include "host/memory_map.h"

namespace {

namespace map = pantrix::host_map;
using nlohmann::json;

// Zero-initialised data inside the image: the two anchor variables at module base + their offsets
// fall into it (checked at start, since the linker decides where it lands).
constexpr std::size_t kImageDataSize = 0x5000000;
alignas(4096) unsigned char g_imageData[kImageDataSize];

constexpr std::size_t kPlayerObjectSize = 0x10000;  // the stage link sits at + 0xEEC0
constexpr std::size_t kSmallObjectSize = 0x1000;
constexpr std::uint32_t kInitialSlot = 1;

// A block of host heap. Once freed or made unreadable the host itself stops touching it, as a
// game would after tearing the data down.
struct Region {
    const char* name = "";
    unsigned char* base = nullptr;
    std::size_t size = 0;
    enum class State { ReadWrite, ReadOnly, Dead, Freed, Decommitted } state = State::ReadWrite;

    bool readable() const { return state == State::ReadWrite || state == State::ReadOnly; }
    bool writable() const { return state == State::ReadWrite; }
};

struct World {
    std::mutex mutex;
    std::uintptr_t moduleBase = 0;
    Region saveObject{"save anchor object"};
    Region saveData{"save data"};
    Region playerHolder{"player anchor object"};
    Region player{"player object"};
    Region stageRecord{"stage record"};
    std::optional<std::uint32_t> activeSlot = kInitialSlot;
    std::uint32_t dataSlot = kInitialSlot;  // the slot that data commands work on
    bool playerPresent = true;
    unsigned char* deadStoragePage = nullptr;  // set while a storage page is no-access
};

World g_world;
std::atomic<bool> g_stopping{false};
UINT g_codePageAtStart = 0;  // the console output code page before the loader ran

// The thread of "flip savedata": it re-protects the save data under the world lock, so the game
// thread and the commands always see the protection it has.
struct Flipper {
    std::thread thread;
    std::atomic<bool> stop{false};
    std::uint64_t changes = 0;  // written by the flipping thread, read after it is joined
};
Flipper g_flipper;

// The thread of "game-writes": the game's own item changes, made under the world lock so that the
// save data's protection cannot change in the middle of one.
struct ItemWriter {
    std::thread thread;
    std::atomic<bool> stop{false};
    hostsim::GameWriter writer;  // used by the writing thread, read after it is joined
};
ItemWriter g_itemWriter;

// One WriteFile per reply, past the C runtime: the loader writes its log lines to the same pipe
// through a runtime of its own, and fwrite hands a reply longer than its buffer (a storage read is
// about 8 KB) to the system in pieces, between which a log line could land.
void Send(const std::string& reply) {
    const std::string line = reply + "\n";
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    for (std::size_t at = 0; at < line.size();) {
        DWORD written = 0;
        if (WriteFile(out, line.data() + at, static_cast<DWORD>(line.size() - at), &written,
                      nullptr) == 0 ||
            written == 0) {
            return;  // the driver is gone
        }
        at += written;
    }
}

template <class T>
T Load(const unsigned char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Single stores of the host's widths: the plug-in reads the same words from its own thread.
void Store32(unsigned char* at, std::uint32_t value) {
    *reinterpret_cast<volatile std::uint32_t*>(at) = value;
}
void Store64(unsigned char* at, std::uint64_t value) {
    *reinterpret_cast<volatile std::uint64_t*>(at) = value;
}

unsigned char* AnchorAt(std::uint64_t offset) {
    return reinterpret_cast<unsigned char*>(g_world.moduleBase + offset);
}

std::uint64_t AddressOf(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

bool Allocate(Region& region, std::size_t size) {
    // The readiness test reads only the low half of the player object pointer: keep it non-zero.
    for (int attempt = 0; attempt < 4; ++attempt) {
        void* block = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (block == nullptr) {
            return false;
        }
        if ((AddressOf(block) & 0xFFFFFFFFu) != 0) {
            region.base = static_cast<unsigned char*>(block);
            region.size = size;
            return true;
        }
    }
    return false;
}

unsigned char* SlotRecord(std::uint32_t slot) {
    return g_world.saveData.base + slot * map::kSlotStride;
}
unsigned char* Setout(std::uint32_t slot, std::uint32_t setout) {
    return SlotRecord(slot) + map::kSetouts + setout * map::kSetoutStride;
}
unsigned char* CarriedEntries(std::uint32_t slot) {
    return SlotRecord(slot) + map::kCarriedItems;
}
unsigned char* StorageEntries(std::uint32_t slot) {
    return SlotRecord(slot) + map::kStorage;
}

void WriteItems(unsigned char* entries, std::size_t capacity, const hostsim::ItemList& list) {
    if (list.clearRest) {
        for (std::size_t i = 0; i < capacity; ++i) {
            Store64(entries + i * 16, 0);
        }
    }
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        unsigned char* entry = entries + (list.first + i) * 16;
        const hostsim::Item& item = list.items[i];
        Store32(entry, item.id);
        Store32(entry + 4, static_cast<std::uint32_t>(item.count));
        if (item.extra) {
            Store64(entry + 8, *item.extra);
        }
    }
}

json ReadItems(const unsigned char* entries, std::size_t count) {
    json items = json::array();
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* entry = entries + i * 16;
        items.push_back(json::array({Load<std::uint32_t>(entry), Load<std::int32_t>(entry + 4),
                                     Load<std::uint64_t>(entry + 8)}));
    }
    return items;
}

void WriteName(std::uint32_t slot, std::uint32_t setout, const std::string& name) {
    unsigned char* field = Setout(slot, setout) + map::kSetoutName;
    std::memset(field, 0, map::kSetoutNameSize);
    std::memcpy(field, name.data(), name.size());
}

std::string ReadName(const unsigned char* field) {
    std::size_t length = 0;
    while (length < map::kSetoutNameSize && field[length] != 0) {
        ++length;
    }
    return std::string(reinterpret_cast<const char*>(field), length);
}

void LinkPlayer() {
    Store64(g_world.playerHolder.base + map::kPlayerObjectPointer,
            g_world.playerPresent && g_world.player.state != Region::State::Freed
                ? AddressOf(g_world.player.base)
                : 0);
}

hostsim::ItemList Items(std::initializer_list<std::pair<std::uint32_t, std::int32_t>> entries) {
    hostsim::ItemList list;
    for (const auto& [id, count] : entries) {
        list.items.push_back(hostsim::Item{id, count, std::nullopt});
    }
    return list;
}

struct DemoSetout {
    const char* name;
    hostsim::ItemList items;
};

// Slot records for the demo: four named setouts, a few carried items and some storage, the same
// in all three slots so that whichever slot is played has something to refill from.
void FillDemoSlot(std::uint32_t slot) {
    const DemoSetout setouts[] = {
        {"Potions", Items({{1, 10}, {2, 5}, {3, 3}})},
        {"Hunt", Items({{1, 5}, {4, 20}, {5, 2}, {0, 0}, {6, 1}})},
        {"Traps", Items({{7, 2}, {8, 2}, {9, 10}})},
        {"Ammo", Items({{10, 99}, {11, 99}, {12, 50}})},
    };
    for (std::uint32_t n = 0; n < std::size(setouts); ++n) {
        WriteName(slot, n, setouts[n].name);
        WriteItems(Setout(slot, n) + map::kSetoutItems, map::kCarriedCount, setouts[n].items);
        std::memset(Setout(slot, n) + map::kSetoutTail, static_cast<int>(0x10 + n), map::kTailSize);
    }
    WriteItems(CarriedEntries(slot), map::kCarriedCount, Items({{1, 4}, {13, 1}}));
    WriteItems(StorageEntries(slot), map::kStorageCount,
               Items({{1, 50}, {2, 20}, {3, 9998}, {4, 5}, {9, 30}, {10, 400}, {11, 12}}));
}

std::optional<std::string> BuildWorld() {
    g_world.moduleBase = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
    const std::uintptr_t dataStart = AddressOf(g_imageData);
    for (const std::uint64_t offset : {map::kSaveDataAnchor, map::kPlayerAnchor}) {
        const std::uintptr_t anchor = g_world.moduleBase + offset;
        if (anchor < dataStart || anchor + 8 > dataStart + kImageDataSize) {
            return "anchor at module base + " + std::to_string(offset) +
                   " is outside the image data";
        }
    }
    if (!Allocate(g_world.saveObject, kSmallObjectSize) ||
        !Allocate(g_world.saveData, map::kSlotCount * map::kSlotStride) ||
        !Allocate(g_world.playerHolder, kSmallObjectSize) ||
        !Allocate(g_world.player, kPlayerObjectSize) ||
        !Allocate(g_world.stageRecord, kSmallObjectSize)) {
        return std::string("out of memory");
    }
    Store64(AnchorAt(map::kSaveDataAnchor), AddressOf(g_world.saveObject.base));
    Store64(g_world.saveObject.base + map::kSaveDataPointer, AddressOf(g_world.saveData.base));
    Store64(AnchorAt(map::kPlayerAnchor), AddressOf(g_world.playerHolder.base));
    LinkPlayer();
    Store64(g_world.player.base + map::kStageRecordPointer, AddressOf(g_world.stageRecord.base));
    Store32(g_world.stageRecord.base + map::kStageId, 105);
    const float position[3] = {1250.0f, 35.5f, -800.0f};  // near stg105Camp's first point
    std::memcpy(g_world.player.base + map::kPosition, position, sizeof position);
    for (std::uint32_t slot = 0; slot < map::kSlotCount; ++slot) {
        FillDemoSlot(slot);
        Store32(SlotRecord(slot) + map::kSlotCounter, 1000 * (slot + 1));
    }
    return std::nullopt;
}

// Advances the active slot's counter every 100 ms, as the game does while a slot is played.
void GameThread() {
    while (!g_stopping.load()) {
        {
            std::lock_guard<std::mutex> lock(g_world.mutex);
            if (g_world.activeSlot && g_world.saveData.writable()) {
                unsigned char* counter = SlotRecord(*g_world.activeSlot) + map::kSlotCounter;
                Store32(counter, Load<std::uint32_t>(counter) + 1);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string Refused(const Region& region) {
    return hostsim::ErrorReply(std::string(region.name) + " is not accessible");
}

std::string Damage(Region& region, hostsim::Damage damage) {
    using hostsim::Damage;
    if (&region == &g_world.saveData && g_flipper.thread.joinable()) {
        return hostsim::ErrorReply("save data is being flipped: flip stop first");
    }
    if (region.state == Region::State::Freed) {
        return hostsim::ErrorReply(std::string(region.name) + " was freed");
    }
    DWORD old = 0;
    bool done = false;
    switch (damage) {
        case Damage::Free:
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
        return hostsim::ErrorReply(std::string(region.name) + ": the system refused, error " +
                                   std::to_string(GetLastError()));
    }
    return hostsim::OkReply(json::object());
}

// The page that holds the data slot's last storage entries. It holds no other field the plug-in
// touches: the carried items end more than a page before the storage does.
unsigned char* StoragePage() {
    const auto last = AddressOf(StorageEntries(g_world.dataSlot) + map::kStorageBytes - 1);
    return reinterpret_cast<unsigned char*>(last & ~std::uintptr_t{0xFFF});
}
static_assert(map::kStorage + map::kStorageBytes - 0x1000 >=
              map::kCarriedItems + map::kCarriedBytes);

std::string DamageStoragePage(hostsim::Damage damage) {
    if (g_flipper.thread.joinable()) {
        return hostsim::ErrorReply("save data is being flipped: flip stop first");
    }
    if (g_itemWriter.thread.joinable()) {
        return hostsim::ErrorReply("the game is writing items: game-writes stop first");
    }
    if (!g_world.saveData.writable()) {
        return Refused(g_world.saveData);
    }
    const bool dead = damage == hostsim::Damage::NoAccess;
    unsigned char* page = dead ? StoragePage() : g_world.deadStoragePage;
    if (page == nullptr) {
        return hostsim::OkReply(json::object());
    }
    DWORD old = 0;
    if (VirtualProtect(page, 0x1000, dead ? PAGE_NOACCESS : PAGE_READWRITE, &old) == 0) {
        return hostsim::ErrorReply("storage page: the system refused, error " +
                                   std::to_string(GetLastError()));
    }
    g_world.deadStoragePage = dead ? page : nullptr;
    return hostsim::OkReply(json{{"page", AddressOf(page)}});
}

double Milliseconds(const FILETIME& time) {
    const std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    return static_cast<double>(ticks) / 10000.0;  // 100 ns ticks
}

// Handles open in this process. Some systems (Wine among them) report no count, so the handle
// values are probed instead.
std::uint64_t HandleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0) {
        return count;
    }
    std::uint64_t found = 0;
    DWORD flags = 0;
    for (std::uintptr_t value = 4; value < 0x8000; value += 4) {
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++found;
        }
    }
    return found;
}

// Committed private memory, from the address space itself: heaps, thread stacks and VirtualAlloc
// blocks, whether or not the system keeps a private-usage counter.
std::uint64_t CommittedPrivateBytes() {
    std::uint64_t total = 0;
    MEMORY_BASIC_INFORMATION info{};
    for (auto* at = static_cast<unsigned char*>(nullptr);
         VirtualQuery(at, &info, sizeof info) == sizeof info;
         at = static_cast<unsigned char*>(info.BaseAddress) + info.RegionSize) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) {
            total += info.RegionSize;
        }
    }
    return total;
}

// What a soak or an idle measurement watches: CPU time, handles and memory of this process.
json ProcessStats(bool cpuOnly) {
    HANDLE self = GetCurrentProcess();
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(self, &created, &exited, &kernel, &user);
    const double cpuMs = Milliseconds(kernel) + Milliseconds(user);
    if (cpuOnly) {
        return json{{"cpuMs", cpuMs}};
    }
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    K32GetProcessMemoryInfo(self, &memory, sizeof memory);
    return json{{"handles", HandleCount()},
                {"privateBytes", CommittedPrivateBytes()},
                {"workingSet", memory.WorkingSetSize},
                {"cpuMs", cpuMs}};
}

// Waits until the data slot's carried items differ from `before`; the time from `start` in ms,
// or null when they did not change within the timeout.
json WatchCarried(const std::string& before, LARGE_INTEGER start, std::uint32_t timeoutMs) {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    const auto elapsedMs = [&] {
        QueryPerformanceCounter(&now);
        return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) /
               static_cast<double>(frequency.QuadPart);
    };
    const unsigned char* carried = CarriedEntries(g_world.dataSlot);
    while (elapsedMs() < timeoutMs) {
        if (std::memcmp(before.data(), carried, before.size()) != 0) {
            return elapsedMs();
        }
        Sleep(1);
    }
    return nullptr;
}

// Nulls or restores one pointer the plug-in follows.
std::string Relink(hostsim::Target target, bool repair) {
    using hostsim::Target;
    unsigned char* holder = nullptr;
    const Region* holderRegion = nullptr;
    const Region* to = nullptr;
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
            g_world.playerPresent = repair;
            LinkPlayer();
            return hostsim::OkReply(json::object());
        case Target::StageLink:
            holderRegion = &g_world.player;
            holder = g_world.player.base + map::kStageRecordPointer;
            to = &g_world.stageRecord;
            break;
        default:
            return hostsim::ErrorReply("not a link");
    }
    if (holderRegion != nullptr && !holderRegion->writable()) {
        return Refused(*holderRegion);
    }
    Store64(holder, repair ? AddressOf(to->base) : 0);
    return hostsim::OkReply(json::object());
}

Region* RegionOf(hostsim::Target target) {
    switch (target) {
        case hostsim::Target::SaveData:
            return &g_world.saveData;
        case hostsim::Target::Player:
            return &g_world.player;
        default:
            return nullptr;
    }
}

void FlipSaveData(std::uint32_t waitMs) {
    bool readOnly = false;
    while (!g_flipper.stop.load()) {
        {
            std::lock_guard<std::mutex> lock(g_world.mutex);
            readOnly = !readOnly;
            Region& save = g_world.saveData;
            DWORD old = 0;
            if (VirtualProtect(save.base, save.size, readOnly ? PAGE_READONLY : PAGE_READWRITE,
                               &old) != 0) {
                save.state = readOnly ? Region::State::ReadOnly : Region::State::ReadWrite;
                ++g_flipper.changes;
            }
        }
        if (waitMs == 0) {
            SwitchToThread();  // lets the command and game threads take the lock
        } else {
            Sleep(waitMs);
        }
    }
    std::lock_guard<std::mutex> lock(g_world.mutex);
    DWORD old = 0;
    VirtualProtect(g_world.saveData.base, g_world.saveData.size, PAGE_READWRITE, &old);
    g_world.saveData.state = Region::State::ReadWrite;
}

// Stops the flipping thread if one runs; returns how many changes it made.
std::uint64_t StopFlipping() {
    if (!g_flipper.thread.joinable()) {
        return 0;
    }
    g_flipper.stop.store(true);
    g_flipper.thread.join();
    return g_flipper.changes;
}

// Runs without the world lock: stopping joins a thread that takes it.
std::string Flip(const hostsim::Flip& flip) {
    if (!flip.waitMs) {
        return hostsim::OkReply(json{{"changes", StopFlipping()}});
    }
    if (g_flipper.thread.joinable()) {
        return hostsim::ErrorReply("save data is already being flipped");
    }
    {
        std::lock_guard<std::mutex> lock(g_world.mutex);
        if (g_world.saveData.state != Region::State::ReadWrite ||
            g_world.deadStoragePage != nullptr) {
            return hostsim::ErrorReply("save data is not read-write: repair it first");
        }
    }
    g_flipper.stop.store(false);
    g_flipper.changes = 0;
    g_flipper.thread = std::thread(FlipSaveData, *flip.waitMs);
    return hostsim::OkReply(json::object());
}

// Looks at the data slot's carried items and storage about every millisecond.
void WriteItemsAsTheGame(std::uint32_t changeEveryMs) {
    auto due = std::chrono::steady_clock::now();
    while (!g_itemWriter.stop.load()) {
        {
            std::lock_guard<std::mutex> lock(g_world.mutex);
            const Region& save = g_world.saveData;
            if (save.readable()) {
                const hostsim::ItemArea areas[] = {
                    {CarriedEntries(g_world.dataSlot), map::kCarriedCount},
                    {StorageEntries(g_world.dataSlot), map::kStorageCount}};
                const auto now = std::chrono::steady_clock::now();
                const bool changeDue = save.writable() && now >= due;
                hostsim::GameWriterPass(g_itemWriter.writer, areas, save.writable(), changeDue);
                if (changeDue) {
                    due = now + std::chrono::milliseconds(changeEveryMs);
                }
            }
        }
        Sleep(1);
    }
}

std::string StopItemWriter() {
    if (!g_itemWriter.thread.joinable()) {
        return hostsim::ErrorReply("the game is not writing items");
    }
    g_itemWriter.stop.store(true);
    g_itemWriter.thread.join();
    return hostsim::OkReply(hostsim::GameWriterRecord(g_itemWriter.writer));
}

// Runs without the world lock: stopping joins a thread that takes it.
std::string ItemWrites(const hostsim::GameWrites& writes) {
    if (!writes.changeEveryMs) {
        return StopItemWriter();
    }
    if (g_itemWriter.thread.joinable()) {
        return hostsim::ErrorReply("the game is already writing items");
    }
    {
        std::lock_guard<std::mutex> lock(g_world.mutex);
        if (!g_world.saveData.readable() || g_world.deadStoragePage != nullptr) {
            return hostsim::ErrorReply("save data is not accessible: repair it first");
        }
    }
    g_itemWriter.stop.store(false);
    g_itemWriter.writer = hostsim::GameWriter{};
    g_itemWriter.thread = std::thread(WriteItemsAsTheGame, *writes.changeEveryMs);
    return hostsim::OkReply(json::object());
}

json Counters() {
    json counters = json::array();
    for (std::uint32_t slot = 0; slot < map::kSlotCount; ++slot) {
        counters.push_back(Load<std::uint32_t>(SlotRecord(slot) + map::kSlotCounter));
    }
    return counters;
}

// Carries out one command under the world lock; returns the reply line.
std::string Execute(const hostsim::Command& command, bool& quit) {
    std::lock_guard<std::mutex> lock(g_world.mutex);
    Region& save = g_world.saveData;
    return std::visit(
        [&](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, hostsim::Ping>) {
                return hostsim::OkReply(json::object());
            } else if constexpr (std::is_same_v<C, hostsim::Quit>) {
                quit = true;
                return hostsim::OkReply(json{{"quitting", true}});
            } else if constexpr (std::is_same_v<C, hostsim::State>) {
                json state{{"slot", g_world.activeSlot ? json(*g_world.activeSlot) : json(nullptr)},
                           {"dataSlot", g_world.dataSlot},
                           {"player", g_world.playerPresent},
                           {"moduleBase", g_world.moduleBase}};
                state["counters"] = save.readable() ? Counters() : json(nullptr);
                const bool playerReadable = g_world.player.readable();
                state["stage"] =
                    playerReadable && g_world.stageRecord.readable()
                        ? json(Load<std::uint32_t>(g_world.stageRecord.base + map::kStageId))
                        : json(nullptr);
                if (playerReadable) {
                    const unsigned char* at = g_world.player.base + map::kPosition;
                    state["position"] =
                        json::array({Load<float>(at), Load<float>(at + 4), Load<float>(at + 8)});
                } else {
                    state["position"] = nullptr;
                }
                return hostsim::OkReply(state);
            } else if constexpr (std::is_same_v<C, hostsim::SetSlot>) {
                g_world.activeSlot = c.slot;
                if (c.slot) {
                    g_world.dataSlot = *c.slot;
                }
                return hostsim::OkReply(json::object());
            } else if constexpr (std::is_same_v<C, hostsim::SetPlayer>) {
                g_world.playerPresent = c.present;
                if (!g_world.playerHolder.writable()) {
                    return Refused(g_world.playerHolder);
                }
                LinkPlayer();
                return hostsim::OkReply(json::object());
            } else if constexpr (std::is_same_v<C, hostsim::SetStage>) {
                if (!g_world.stageRecord.writable()) {
                    return Refused(g_world.stageRecord);
                }
                Store32(g_world.stageRecord.base + map::kStageId, c.stage);
                return hostsim::OkReply(json::object());
            } else if constexpr (std::is_same_v<C, hostsim::SetPosition>) {
                if (!g_world.player.writable()) {
                    return Refused(g_world.player);
                }
                for (std::size_t i = 0; i < 3; ++i) {
                    std::uint32_t bits;
                    std::memcpy(&bits, &c.xyz[i], 4);
                    Store32(g_world.player.base + map::kPosition + 4 * i, bits);
                }
                return hostsim::OkReply(json::object());
            } else if constexpr (std::is_same_v<C, hostsim::CodePage>) {
                return hostsim::OkReply(
                    json{{"output", GetConsoleOutputCP()}, {"atStart", g_codePageAtStart}});
            } else if constexpr (std::is_same_v<C, hostsim::Flip> ||
                                 std::is_same_v<C, hostsim::GameWrites>) {
                return hostsim::ErrorReply("carried out outside the world lock");
            } else if constexpr (std::is_same_v<C, hostsim::Stats>) {
                return hostsim::OkReply(ProcessStats(c.cpuOnly));
            } else if constexpr (std::is_same_v<C, hostsim::Key>) {
                if (c.watchTimeoutMs && !save.readable()) {
                    return Refused(save);
                }
                const std::string before =
                    c.watchTimeoutMs
                        ? std::string(
                              reinterpret_cast<const char*>(CarriedEntries(g_world.dataSlot)),
                              map::kCarriedBytes)
                        : std::string();
                LARGE_INTEGER start;
                QueryPerformanceCounter(&start);
                const auto send = [&](bool up) {
                    INPUT input{};
                    input.type = INPUT_KEYBOARD;
                    input.ki.wVk = c.virtualKey;
                    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
                    return SendInput(1, &input, sizeof input);
                };
                UINT sent = 0;
                if (c.action != hostsim::KeyAction::Up) {
                    sent += send(false);
                }
                if (c.action != hostsim::KeyAction::Down) {
                    sent += send(true);
                }
                json reply{{"sent", sent}};
                if (c.watchTimeoutMs) {
                    reply["changedAfterMs"] = WatchCarried(before, start, *c.watchTimeoutMs);
                }
                return hostsim::OkReply(reply);
            } else if constexpr (std::is_same_v<C, hostsim::Break>) {
                if (c.target == hostsim::Target::StoragePage) {
                    return DamageStoragePage(c.damage);
                }
                if (Region* region = RegionOf(c.target)) {
                    return Damage(*region, c.damage);
                }
                return Relink(c.target, c.damage == hostsim::Damage::Repair);
            } else if constexpr (std::is_same_v<C, hostsim::Read>) {
                if (!save.readable()) {
                    return Refused(save);
                }
                const std::uint32_t slot = g_world.dataSlot;
                switch (c.what) {
                    case hostsim::ReadWhat::Carried:
                        return hostsim::OkReply(
                            json{{"carried", ReadItems(CarriedEntries(slot), map::kCarriedCount)}});
                    case hostsim::ReadWhat::Storage:
                        if (g_world.deadStoragePage != nullptr) {
                            return hostsim::ErrorReply("storage page is not accessible");
                        }
                        return hostsim::OkReply(
                            json{{"storage", ReadItems(StorageEntries(slot), map::kStorageCount)}});
                    case hostsim::ReadWhat::Tail:
                        return hostsim::OkReply(
                            json{{"tail", hostsim::Hex(SlotRecord(slot) + map::kLiveTail,
                                                       map::kTailSize)}});
                    case hostsim::ReadWhat::Counters:
                        return hostsim::OkReply(json{{"counters", Counters()}});
                    case hostsim::ReadWhat::Setout: {
                        const unsigned char* record = Setout(slot, c.setout);
                        return hostsim::OkReply(json{
                            {"name", hostsim::BytesAsText(ReadName(record + map::kSetoutName))},
                            {"items", ReadItems(record + map::kSetoutItems, map::kCarriedCount)},
                            {"tail", hostsim::Hex(record + map::kSetoutTail, map::kTailSize)}});
                    }
                }
                return hostsim::ErrorReply("unknown read");
            } else {
                // The remaining commands write the data slot's records.
                if (!save.writable()) {
                    return Refused(save);
                }
                const std::uint32_t slot = g_world.dataSlot;
                if constexpr (std::is_same_v<C, hostsim::SetSetoutName>) {
                    WriteName(slot, c.setout, c.name);
                } else if constexpr (std::is_same_v<C, hostsim::SetSetoutItems>) {
                    WriteItems(Setout(slot, c.setout) + map::kSetoutItems, map::kCarriedCount,
                               c.list);
                } else if constexpr (std::is_same_v<C, hostsim::SetSetoutTail>) {
                    std::memset(Setout(slot, c.setout) + map::kSetoutTail, c.fill, map::kTailSize);
                } else if constexpr (std::is_same_v<C, hostsim::SetCarried>) {
                    WriteItems(CarriedEntries(slot), map::kCarriedCount, c.list);
                } else if constexpr (std::is_same_v<C, hostsim::SetStorage>) {
                    if (g_world.deadStoragePage != nullptr) {
                        return hostsim::ErrorReply("storage page is not accessible");
                    }
                    WriteItems(StorageEntries(slot), map::kStorageCount, c.list);
                }
                return hostsim::OkReply(json::object());
            }
        },
        command);
}

bool StartLoader() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder.resize(folder.find_last_of(L"\\/") + 1);
    HMODULE loader = LoadLibraryW((folder + L"loader.dll").c_str());
    if (loader == nullptr) {
        return false;
    }
    using StartFunction = void (*)();
    auto start = reinterpret_cast<StartFunction>(
        reinterpret_cast<void*>(GetProcAddress(loader, "LoaderStart")));
    if (start != nullptr) {
        start();
    }
    return true;
}

}  // namespace

int main() {
    g_codePageAtStart = GetConsoleOutputCP();
    if (const auto problem = BuildWorld()) {
        Send(hostsim::ErrorReply("host-sim: " + *problem));
        return 3;
    }
    std::thread game(GameThread);
    const auto stopGame = [&game] {
        StopFlipping();
        if (g_itemWriter.thread.joinable()) {
            StopItemWriter();
        }
        g_stopping.store(true);
        game.join();
    };
    if (!StartLoader()) {
        Send(hostsim::ErrorReply("host-sim: loader.dll not found next to Tharnhold.exe"));
        stopGame();
        return 2;
    }
    Send(hostsim::OkReply(json{{"event", "ready"}, {"moduleBase", g_world.moduleBase}}));

    std::string line;
    bool quit = false;
    while (!quit && std::getline(std::cin, line)) {
        const hostsim::Parsed parsed = hostsim::ParseCommand(line);
        if (!parsed.command) {
            Send(hostsim::ErrorReply(parsed.error));
        } else if (const auto* flip = std::get_if<hostsim::Flip>(&*parsed.command)) {
            Send(Flip(*flip));
        } else if (const auto* writes = std::get_if<hostsim::GameWrites>(&*parsed.command)) {
            Send(ItemWrites(*writes));
        } else {
            Send(Execute(*parsed.command, quit));
        }
    }
    // The plug-in's worker may still be running: the process ends around it, as a game's does.
    stopGame();
    return 0;
}

#endif
