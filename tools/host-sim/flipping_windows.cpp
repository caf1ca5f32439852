// "flip savedata": a thread of its own turns the save data read-only and back, to catch a reader
// or writer that assumes a protection it checked a moment ago still holds.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "flipping.h"
#include "reply.h"
#include "world.h"

namespace hostsim {
namespace {

using nlohmann::json;

// The thread of "flip savedata": it re-protects the save data under the world lock, so the game
// thread and the commands always see the protection it has.
struct Flipper {
    std::thread thread;
    std::atomic<bool> stop{false};
    std::uint64_t changes = 0;  // written by the flipping thread, read after it is joined
};
Flipper g_flipper;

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

}  // namespace

bool Flipping() {
    return g_flipper.thread.joinable();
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
std::string StartOrStopFlipping(const Flip& flip) {
    if (!flip.waitMs) {
        return OkReply(json{{"changes", StopFlipping()}});
    }
    if (g_flipper.thread.joinable()) {
        return ErrorReply("save data is already being flipped");
    }
    {
        std::lock_guard<std::mutex> lock(g_world.mutex);
        if (g_world.saveData.state != Region::State::ReadWrite ||
            g_world.deadStoragePage != nullptr) {
            return ErrorReply("save data is not read-write: repair it first");
        }
    }
    g_flipper.stop.store(false);
    g_flipper.changes = 0;
    g_flipper.thread = std::thread(FlipSaveData, *flip.waitMs);
    return OkReply(json::object());
}

}  // namespace hostsim
