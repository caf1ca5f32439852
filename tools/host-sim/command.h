// The simulated host's control channel: one command per line in, one JSON reply per line out.
// Parsing is portable; carrying a command out is in execute_windows.cpp, the reply lines are in
// reply.h. README.md lists the commands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/memory_map.h"

namespace hostsim {

// One item entry to write: id, count and, when given, bytes 8..15 (little-endian).
struct Item {
    std::uint32_t id = 0;
    std::int32_t count = 0;
    std::optional<std::uint64_t> extra;
};

// Entries written from `first` on; with `clearRest`, every other entry of the list is emptied.
struct ItemList {
    std::size_t first = 0;
    bool clearRest = true;
    std::vector<Item> items;
};

struct Ping {};
struct State {};
struct Stats {
    bool cpuOnly = false;  // "stats cpu": skips the handle probe, which costs CPU time itself
};
struct Quit {};
struct SetSlot {
    std::optional<std::uint32_t> slot;  // none: no slot advances
};
struct SetPlayer {
    bool present = true;
};
struct SetStage {
    std::uint32_t stage = 0;
};
struct SetPosition {
    std::array<float, 3> xyz{};
};
struct SetSetoutName {
    std::uint32_t setout = 0;
    std::string name;  // up to 40 bytes; 40 leaves no zero byte
};
struct SetSetoutItems {
    std::uint32_t setout = 0;
    ItemList list;
};
struct SetSetoutTail {
    std::uint32_t setout = 0;
    std::uint8_t fill = 0;
};
struct SetCarried {
    ItemList list;
};
struct SetStorage {
    ItemList list;
};

enum class ReadWhat { Carried, Storage, Tail, Setout, Counters, Record };
struct Read {
    ReadWhat what = ReadWhat::Carried;
    std::uint32_t setout = 0;  // Setout's number, or Record's slot
};

enum class KeyAction { Tap, Down, Up };
struct Key {
    KeyAction action = KeyAction::Tap;
    std::uint16_t virtualKey = 0;
    // With a watch, the reply says how long after the key the carried items changed.
    std::optional<std::uint32_t> watchTimeoutMs;
};

// The stand-in gamepad library in the game's folder: pad `index` connected with these buttons (the
// library's bits) and triggers, or not connected.
struct SetPad {
    std::uint32_t index = 0;
    bool connected = false;
    std::uint16_t buttons = 0;
    std::uint8_t leftTrigger = 0;
    std::uint8_t rightTrigger = 0;
};
// How often the stand-in gamepad library was read.
struct PadReads {};
// The game reads pad `index`'s queued presses from the stand-in library, as a game's menu does.
struct PadQueue {
    std::uint32_t index = 0;
};

// What to break on purpose, and how. Links are nulled (or put back with Repair); regions are freed,
// decommitted or re-protected.
enum class Target {
    SaveAnchor,
    PlayerAnchor,
    SaveDataLink,
    PlayerLink,
    StageLink,
    SaveData,
    Player,
    StoragePage  // the page that holds the data slot's last storage entries
};
enum class Damage { Null, Repair, Free, Decommit, NoAccess, Guard, ReadOnly, ReadWrite };
struct Break {
    Target target = Target::SaveData;
    Damage damage = Damage::Free;
};

// Flips the save data between read-only and read-write on a thread of its own, waiting the given
// time after each change (0: none); without a time, stops the flipping and leaves it read-write.
struct Flip {
    std::optional<std::uint32_t> waitMs;
};
inline constexpr std::uint32_t kMaxFlipWaitMs = 1000;

// The game's own item changes (game_writer.h) on a thread of its own: one change of its choosing
// every given time (0: as often as it looks) besides the answers to words written by others;
// without a time, stops them and replies what the game changed.
struct GameWrites {
    std::optional<std::uint32_t> changeEveryMs;
};
inline constexpr std::uint32_t kMaxGameWritesMs = 1000;

// The process's console output code page, now and as it was before the loader ran.
struct CodePage {};

// Which window is in front; with a target, first brings the game's own window or another
// program's window to the front.
enum class FrontWindow { Game, Other };
struct Foreground {
    std::optional<FrontWindow> bring;
};

using Command =
    std::variant<Ping, State, Stats, Quit, SetSlot, SetPlayer, SetStage, SetPosition, SetSetoutName,
                 SetSetoutItems, SetSetoutTail, SetCarried, SetStorage, Read, Key, Break, Flip,
                 GameWrites, CodePage, SetPad, PadReads, PadQueue, Foreground>;

// The host's sizes, from the one memory map.
inline constexpr std::size_t kCarriedEntries = pantrix::host_map::kCarriedCount;
inline constexpr std::size_t kStorageEntries = pantrix::host_map::kStorageCount;
inline constexpr std::size_t kSetoutEntries = pantrix::host_map::kCarriedCount;
inline constexpr std::uint32_t kSetouts = pantrix::host_map::kSetoutCount;
inline constexpr std::size_t kNameBytes = pantrix::host_map::kSetoutNameSize;

struct Parsed {
    std::optional<Command> command;  // empty: `error` says why
    std::string error;
};

// Parses one line (a trailing "\r" is ignored). Lists are checked against the host's sizes.
Parsed ParseCommand(std::string_view line);

}  // namespace hostsim
