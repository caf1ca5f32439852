// "game-writes": the thread that plays the game's own item changes (game_writer.h) in the data
// slot while a refill may be writing the same entries.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "game/memory_map.h"
#include "game_writer.h"
#include "game_writes.h"
#include "reply.h"
#include "world.h"

namespace hostsim {
namespace {

namespace map = pantrix::host_map;
using nlohmann::json;

// The thread of "game-writes": the game's own item changes, made under the world lock so that the
// save data's protection cannot change in the middle of one.
struct ItemWriter {
    std::thread thread;
    std::atomic<bool> stop{false};
    GameWriter writer;  // used by the writing thread, read after it is joined
};
ItemWriter g_itemWriter;

// Looks at the data slot's carried items and storage about every millisecond.
void WriteItemsAsTheGame(std::uint32_t changeEveryMs) {
    auto due = std::chrono::steady_clock::now();
    while (!g_itemWriter.stop.load()) {
        {
            std::lock_guard<std::mutex> lock(g_world.mutex);
            const Region& save = g_world.saveData;
            if (save.readable()) {
                const ItemArea areas[] = {{CarriedEntries(g_world.dataSlot), map::kCarriedCount},
                                          {StorageEntries(g_world.dataSlot), map::kStorageCount}};
                const auto now = std::chrono::steady_clock::now();
                const bool changeDue = save.writable() && now >= due;
                GameWriterPass(g_itemWriter.writer, areas, save.writable(), changeDue);
                if (changeDue) {
                    due = now + std::chrono::milliseconds(changeEveryMs);
                }
            }
        }
        Sleep(1);
    }
}

}  // namespace

bool GameWriting() {
    return g_itemWriter.thread.joinable();
}

std::string StopItemWriter() {
    if (!g_itemWriter.thread.joinable()) {
        return ErrorReply("the game is not writing items");
    }
    g_itemWriter.stop.store(true);
    g_itemWriter.thread.join();
    return OkReply(GameWriterRecord(g_itemWriter.writer));
}

// Runs without the world lock: stopping joins a thread that takes it.
std::string StartOrStopGameWrites(const GameWrites& writes) {
    if (!writes.changeEveryMs) {
        return StopItemWriter();
    }
    if (g_itemWriter.thread.joinable()) {
        return ErrorReply("the game is already writing items");
    }
    {
        std::lock_guard<std::mutex> lock(g_world.mutex);
        if (!g_world.saveData.readable() || g_world.deadStoragePage != nullptr) {
            return ErrorReply("save data is not accessible: repair it first");
        }
    }
    g_itemWriter.stop.store(false);
    g_itemWriter.writer = GameWriter{};
    g_itemWriter.thread = std::thread(WriteItemsAsTheGame, *writes.changeEveryMs);
    return OkReply(json::object());
}

}  // namespace hostsim
