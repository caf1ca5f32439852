// Carries out the control channel's commands on the host's data.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <variant>

#include "execute.h"
#include "faults.h"
#include "flipping.h"
#include "game/memory_map.h"
#include "game_window.h"
#include "game_writes.h"
#include "key_input.h"
#include "pad_control.h"
#include "process_stats.h"
#include "reply.h"
#include "world.h"

namespace hostsim {
namespace {

namespace map = pantrix::host_map;
using nlohmann::json;

// Carries out one command under the world lock; returns the reply line.
std::string Execute(const Command& command, bool& quit) {
    // The lock is held for the whole visit, so a reply describes one state of the world. The
    // flipping thread changes the save data's protection under the same mutex, so a readable() or
    // writable() check still holds at the access after it.
    std::lock_guard<std::mutex> lock(g_world.mutex);
    Region& save = g_world.saveData;
    // The lambda is instantiated once per command type, and if constexpr discards the other
    // branches, so a branch may use fields that only its own type has. The spelled-out return type
    // lets every branch convert to one string.
    return std::visit(
        [&](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, Ping>) {
                return OkReply(json::object());
            } else if constexpr (std::is_same_v<C, Quit>) {
                // No other branch writes the flag and nothing here clears it, so the caller has to
                // start it at false.
                quit = true;
                return OkReply(json{{"quitting", true}});
            } else if constexpr (std::is_same_v<C, State>) {
                // Both arms of the conditional are wrapped in json because they need a common
                // type. An absent slot is reported as null while dataSlot still gives a number.
                json state{{"slot", g_world.activeSlot ? json(*g_world.activeSlot) : json(nullptr)},
                           {"dataSlot", g_world.dataSlot},
                           {"player", g_world.playerPresent},
                           {"moduleBase", g_world.moduleBase}};
                // Data that can't be read becomes null instead of refusing the command, so "state"
                // still answers after the save data, stage record or player has been made
                // unreadable.
                state["counters"] = save.readable() ? Counters() : json(nullptr);
                const bool playerReadable = g_world.player.readable();
                // The stage id lies in the stage record, but it is reported only while the player
                // is readable too.
                state["stage"] =
                    playerReadable && g_world.stageRecord.readable()
                        ? json(Load<std::uint32_t>(g_world.stageRecord.base + map::kStageId))
                        : json(nullptr);
                if (playerReadable) {
                    // The position is three consecutive floats, at byte offsets 0, 4 and 8.
                    const unsigned char* at = g_world.player.base + map::kPosition;
                    state["position"] =
                        json::array({Load<float>(at), Load<float>(at + 4), Load<float>(at + 8)});
                } else {
                    state["position"] = nullptr;
                }
                return OkReply(state);
            } else if constexpr (std::is_same_v<C, SetSlot>) {
                // Clearing the slot leaves dataSlot alone. After slot 2 and then no slot, "state"
                // shows slot null and dataSlot 2, and reads and writes still go to slot 2.
                g_world.activeSlot = c.slot;
                if (c.slot) {
                    g_world.dataSlot = *c.slot;
                }
                return OkReply(json::object());
            } else if constexpr (std::is_same_v<C, SetPlayer>) {
                g_world.playerPresent = c.present;
                if (!g_world.playerHolder.writable()) {
                    return Refused(g_world.playerHolder);
                }
                LinkPlayer();
                return OkReply(json::object());
            } else if constexpr (std::is_same_v<C, SetStage>) {
                if (!g_world.stageRecord.writable()) {
                    return Refused(g_world.stageRecord);
                }
                Store32(g_world.stageRecord.base + map::kStageId, c.stage);
                return OkReply(json::object());
            } else if constexpr (std::is_same_v<C, SetPosition>) {
                if (!g_world.player.writable()) {
                    return Refused(g_world.player);
                }
                for (std::size_t i = 0; i < 3; ++i) {
                    // Store32 takes an integer, so the float's bits are copied unchanged: 1.0f is
                    // stored as 0x3F800000, not as 1. The offsets 0, 4 and 8 match those that
                    // "state" loads.
                    std::uint32_t bits;
                    std::memcpy(&bits, &c.xyz[i], 4);
                    Store32(g_world.player.base + map::kPosition + 4 * i, bits);
                }
                return OkReply(json::object());
            } else if constexpr (std::is_same_v<C, CodePage>) {
                // Gives the console's current output code page beside the saved one, so the two
                // can be compared in one reply.
                return OkReply(
                    json{{"output", GetConsoleOutputCP()}, {"atStart", g_codePageAtStart}});
            } else if constexpr (std::is_same_v<C, Flip> || std::is_same_v<C, GameWrites> ||
                                 std::is_same_v<C, Foreground>) {
                // Respond handles these three before it calls Execute, but the visitor must accept
                // every alternative. Without this branch they would fall into the last one, which
                // would check the save data and reply OK with nothing done.
                return ErrorReply("carried out outside the world lock");
            } else if constexpr (std::is_same_v<C, Stats>) {
                return OkReply(ProcessStats(c.cpuOnly));
            } else if constexpr (std::is_same_v<C, Key>) {
                // This handler and those for the pad and for breaks run with the world mutex held.
                // A std::mutex is not recursive, so none of them may lock it again.
                return PressKey(c);
            } else if constexpr (std::is_same_v<C, SetPad>) {
                return SetStandInPad(c);
            } else if constexpr (std::is_same_v<C, PadReads>) {
                return StandInPadReads();
            } else if constexpr (std::is_same_v<C, PadQueue>) {
                return ReadPadQueue(c);
            } else if constexpr (std::is_same_v<C, Break>) {
                return BreakTarget(c);
            } else if constexpr (std::is_same_v<C, Read>) {
                // One check serves every kind of read below; storage needs a second one.
                if (!save.readable()) {
                    return Refused(save);
                }
                const std::uint32_t slot = g_world.dataSlot;
                switch (c.what) {
                    case ReadWhat::Carried:
                        return OkReply(
                            json{{"carried", ReadItems(CarriedEntries(slot), map::kCarriedCount)}});
                    case ReadWhat::Storage:
                        // The save region can count as readable while a page of its storage is not
                        // accessible, so the page is checked before any entry is touched.
                        if (g_world.deadStoragePage != nullptr) {
                            return ErrorReply("storage page is not accessible");
                        }
                        return OkReply(
                            json{{"storage", ReadItems(StorageEntries(slot), map::kStorageCount)}});
                    case ReadWhat::Tail:
                        // This is the tail of the slot record itself; the tail of a single setout
                        // comes with the Setout read below.
                        return OkReply(
                            json{{"tail", Hex(SlotRecord(slot) + map::kLiveTail, map::kTailSize)}});
                    case ReadWhat::Counters:
                        return OkReply(json{{"counters", Counters()}});
                    case ReadWhat::Record:
                        return OkReply(json{{"hash", RecordHash(c.setout)}});
                    case ReadWhat::Setout: {
                        const unsigned char* record = Setout(slot, c.setout);
                        // The name goes through BytesAsText because nlohmann's dump throws by
                        // default on a string that is not valid UTF-8. A setout's item list has as
                        // many entries as the carried items.
                        return OkReply(json{
                            {"name", BytesAsText(ReadName(record + map::kSetoutName))},
                            {"items", ReadItems(record + map::kSetoutItems, map::kCarriedCount)},
                            {"tail", Hex(record + map::kSetoutTail, map::kTailSize)}});
                    }
                }
                // Every case above returns, so this is reached only by a value that has no case.
                return ErrorReply("unknown read");
            } else {
                // The remaining commands write the data slot's records.
                if (!save.writable()) {
                    // While flipping runs, the result depends on the moment the lock is taken:
                    // refused in a read-only phase, carried out in a read-write one. The phase
                    // can't change halfway through a write.
                    return Refused(save);
                }
                const std::uint32_t slot = g_world.dataSlot;
                // This chain has no final else. A new writing command needs a branch here, or it
                // would get an OK reply without having written anything.
                if constexpr (std::is_same_v<C, SetSetoutName>) {
                    WriteName(slot, c.setout, c.name);
                } else if constexpr (std::is_same_v<C, SetSetoutItems>) {
                    WriteItems(Setout(slot, c.setout) + map::kSetoutItems, map::kCarriedCount,
                               c.list);
                } else if constexpr (std::is_same_v<C, SetSetoutTail>) {
                    std::memset(Setout(slot, c.setout) + map::kSetoutTail, c.fill, map::kTailSize);
                } else if constexpr (std::is_same_v<C, SetCarried>) {
                    WriteItems(CarriedEntries(slot), map::kCarriedCount, c.list);
                } else if constexpr (std::is_same_v<C, SetStorage>) {
                    // Checked before WriteItems starts, so a refusal leaves the stored list as it
                    // was.
                    if (g_world.deadStoragePage != nullptr) {
                        return ErrorReply("storage page is not accessible");
                    }
                    WriteItems(StorageEntries(slot), map::kStorageCount, c.list);
                }
                return OkReply(json::object());
            }
        },
        command);
}

}  // namespace

// Chooses the locking for each command. The three types tested first never reach Execute and so
// can't change quit; a new command that waits for a thread needing the world lock belongs with
// them.
std::string Respond(const Command& command, bool& quit) {
    // Flipping and item writing start and stop outside the world lock: stopping joins a thread
    // that takes it.
    if (const auto* flip = std::get_if<Flip>(&command)) {
        return StartOrStopFlipping(*flip);
    }
    if (const auto* writes = std::get_if<GameWrites>(&command)) {
        return StartOrStopGameWrites(*writes);
    }
    // It waits for windows of its own and of another process, not for the game's data.
    if (const auto* foreground = std::get_if<Foreground>(&command)) {
        // The waits add up: up to 10 seconds for the game's window, about 10 for the other
        // program's and 2 for the change of front. Under the lock, the flipping thread would stand
        // still that long.
        return BringToFront(*foreground);
    }
    return Execute(command, quit);
}

}  // namespace hostsim
