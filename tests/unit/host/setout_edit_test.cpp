// The setout changes from the console's bytes to the save's: save, rename, copy and restore as a
// table (names at 0, 39 and 40 bytes, control bytes, an empty setout, numbers outside the save),
// each held to the whole save data byte for byte; the backup before the session's first change;
// the stores stopped by the game or a failing page; undo of each, after a refill and across a
// save switch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "config/setout_backup_file.h"
#include "console/command_parser.h"
#include "game/memory_map.h"
#include "host/edit/setout_backup.h"
#include "host/edit/setout_edit.h"
#include "host/play/slot_follow.h"
#include "host/restore/setout_edit_undo.h"
#include "memory_disk.h"
#include "platform/backup_disk.h"
#include "plugin/console_commands.h"
#include "refill_fixture.h"
#include "watched_memory.h"

namespace {

using pantrix::Address;
using sim_game::SimGame;
namespace map = pantrix::host_map;

using Bytes = std::vector<std::uint8_t>;

const std::string kBackedUp =
    "[Pantrix] Setouts of save slot 1 backed up to PantrixBackups/slot1-20270105-141502.json";

// Offsets in the slot record.
std::size_t SetoutAt(std::uint32_t n) {
    return map::kSetouts + n * map::kSetoutStride;
}
std::size_t CarriedAt(std::uint32_t i) {
    return map::kCarriedItems + i * sizeof(map::ItemEntry);
}

void PutName(Bytes& save, std::uint32_t n, const std::string& name) {
    std::fill_n(save.begin() + SetoutAt(n) + map::kSetoutName, map::kSetoutNameSize, 0);
    std::copy(name.begin(), name.end(), save.begin() + SetoutAt(n) + map::kSetoutName);
}

// The carried entries' ids and counts and the live trailing block into setout n.
void PutCarried(Bytes& save, std::uint32_t n) {
    for (std::uint32_t i = 0; i < map::kCarriedCount; ++i) {
        std::copy_n(save.begin() + CarriedAt(i), 8,
                    save.begin() + SetoutAt(n) + map::kSetoutItems + i * 16);
    }
    std::copy_n(save.begin() + map::kLiveTail, map::kTailSize,
                save.begin() + SetoutAt(n) + map::kSetoutTail);
}

// Setout `from`'s name, entries' ids and counts and trailing block into setout `to`.
void PutCopy(Bytes& save, std::uint32_t from, std::uint32_t to) {
    std::copy_n(save.begin() + SetoutAt(from) + map::kSetoutName, map::kSetoutNameSize,
                save.begin() + SetoutAt(to) + map::kSetoutName);
    for (std::uint32_t i = 0; i < map::kCarriedCount; ++i) {
        std::copy_n(save.begin() + SetoutAt(from) + map::kSetoutItems + i * 16, 8,
                    save.begin() + SetoutAt(to) + map::kSetoutItems + i * 16);
    }
    std::copy_n(save.begin() + SetoutAt(from) + map::kSetoutTail, map::kTailSize,
                save.begin() + SetoutAt(to) + map::kSetoutTail);
}

class SetoutEditTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        pantrix::ResetSaveInPlay();
        pantrix::ForgetSetoutEdit();
        pantrix::ResetSetoutBackups();
        pantrix::UseDisk(disk_);
        Arrange(1);
    }
    void TearDown() override {
        pantrix::UseDisk(pantrix::RealDisk());
        GameTest::TearDown();
    }

    // Every byte of the slot's setouts, carried block and live tail different; named are Set5
    // "Potions", Set7 "Old" and Set9 "Traps", the others empty (their entries left as they are).
    void Arrange(std::uint32_t slot) {
        Bytes save = Save(slot);
        for (std::size_t k = map::kSetouts; k < map::kSetouts + map::kSetoutsBytes; ++k) {
            save[k] = static_cast<std::uint8_t>(k * 7 + slot);
        }
        for (std::size_t k = map::kCarriedHead; k < map::kCarriedItems + map::kCarriedBytes; ++k) {
            save[k] = static_cast<std::uint8_t>(k * 11 + 3);
        }
        for (std::size_t k = map::kLiveTail; k < map::kLiveTail + map::kTailSize; ++k) {
            save[k] = static_cast<std::uint8_t>(k * 5 + 1);
        }
        for (std::uint32_t n = 0; n < map::kSetoutCount; ++n) {
            PutName(save, n, n == 5 ? "Potions" : n == 7 ? "Old" : n == 9 ? "Traps" : "");
        }
        game_.Image().Poke(SimGame::SlotRecord(slot), save.data(), save.size());
    }
    Bytes Save(std::uint32_t slot = 1) {
        return game_.Image().PeekBytes(SimGame::SlotRecord(slot), map::kSlotStride);
    }
    // The lines the commands wrote, the console's own left out.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const std::string& line : testing_loader::Texts()) {
            if (line.rfind("[Pantrix] [Console]", 0) != 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    void Send(const std::string& wire) {
        pantrix::RunConsoleCommand(pantrix::ParseConsoleCommand(wire));
    }
    // Sends `wire` and checks its lines; the lines are cleared after.
    void Expect(const std::string& wire, const std::vector<std::string>& lines) {
        testing_loader::Reset();
        Send(wire);
        EXPECT_EQ(Lines(), lines) << wire;
        testing_loader::Reset();
    }

    sim_game::MemoryDisk disk_;
};

struct EditCase {
    const char* name;
    std::string wire;
    std::vector<std::string> lines;
    std::function<void(Bytes&)> change;  // null: nothing changes
};

void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string k39(39, 'n');
const std::string k40(40, 'n');

std::vector<EditCase> EditCases() {
    const std::string saved = "[Pantrix] Saved carried items as Set";
    return {
        {"save_named",
         "pantrix save 7 Kit",
         {kBackedUp, saved + "7 [Kit]"},
         [](Bytes& s) { PutCarried(s, 7), PutName(s, 7, "Kit"); }},
        {"save_keeps_the_name",
         "pantrix save 7",
         {kBackedUp, saved + "7 [Old]"},
         [](Bytes& s) { PutCarried(s, 7); }},
        {"save_name_39_bytes",
         "pantrix save 7 " + k39,
         {kBackedUp, saved + "7 [" + k39 + "]"},
         [](Bytes& s) { PutCarried(s, 7), PutName(s, 7, k39); }},
        {"save_name_blanks_inside",
         "pantrix save 7  Hunting  kit \r\n",
         {kBackedUp, saved + "7 [Hunting  kit]"},
         [](Bytes& s) { PutCarried(s, 7), PutName(s, 7, "Hunting  kit"); }},
        {"save_name_40_bytes",
         "pantrix save 7 " + k40,
         {"[Pantrix] Name longer than 39 bytes, save skipped"},
         nullptr},
        {"save_name_control_byte",
         "pantrix save 7 a\tb",
         {"[Pantrix] Name with control characters, save skipped"},
         nullptr},
        {"save_name_delete_byte",
         "pantrix save 7 a\x7F",
         {"[Pantrix] Name with control characters, save skipped"},
         nullptr},
        {"save_empty_setout_without_name",
         "pantrix save 8",
         {"[Pantrix] Set8 has no name, save skipped"},
         nullptr},
        {"save_empty_setout_with_name",
         "pantrix save 8 New",
         {kBackedUp, saved + "8 [New]"},
         [](Bytes& s) { PutCarried(s, 8), PutName(s, 8, "New"); }},
        {"save_to_79",
         "pantrix save 79 Last",
         {kBackedUp, saved + "79 [Last]"},
         [](Bytes& s) { PutCarried(s, 79), PutName(s, 79, "Last"); }},
        {"save_to_80",
         "pantrix save 80 Kit",
         {"[Pantrix] Setout 80 does not exist, save skipped"},
         nullptr},
        {"save_to_minus_1",
         "pantrix save -1 Kit",
         {"[Pantrix] Setout -1 does not exist, save skipped"},
         nullptr},
        {"rename",
         "pantrix rename 7 Hunting kit",
         {kBackedUp, "[Pantrix] Renamed Set7 [Old] to [Hunting kit]"},
         [](Bytes& s) { PutName(s, 7, "Hunting kit"); }},
        {"rename_39_bytes",
         "pantrix rename 7 " + k39,
         {kBackedUp, "[Pantrix] Renamed Set7 [Old] to [" + k39 + "]"},
         [](Bytes& s) { PutName(s, 7, k39); }},
        {"rename_utf8",
         "pantrix rename 7 J\xC3\xA4ger",
         {kBackedUp, "[Pantrix] Renamed Set7 [Old] to [J\xC3\xA4ger]"},
         [](Bytes& s) { PutName(s, 7, "J\xC3\xA4ger"); }},
        {"rename_empty_setout",
         "pantrix rename 8 Spare",
         {kBackedUp, "[Pantrix] Renamed Set8 [] to [Spare]"},
         [](Bytes& s) { PutName(s, 8, "Spare"); }},
        {"rename_40_bytes",
         "pantrix rename 7 " + k40,
         {"[Pantrix] Name longer than 39 bytes, rename skipped"},
         nullptr},
        {"rename_control_byte",
         "pantrix rename 7 a\x01z",
         {"[Pantrix] Name with control characters, rename skipped"},
         nullptr},
        {"rename_without_name_is_no_command", "pantrix rename 7", {}, nullptr},
        {"copy",
         "pantrix copy 5 9",
         {kBackedUp, "[Pantrix] Copied Set5 [Potions] to Set9"},
         [](Bytes& s) { PutCopy(s, 5, 9); }},
        {"copy_onto_an_empty_setout",
         "pantrix copy 5 8",
         {kBackedUp, "[Pantrix] Copied Set5 [Potions] to Set8"},
         [](Bytes& s) { PutCopy(s, 5, 8); }},
        {"copy_onto_itself",
         "pantrix copy 5 5",
         {kBackedUp, "[Pantrix] Copied Set5 [Potions] to Set5"},
         nullptr},
        {"copy_an_empty_setout",
         "pantrix copy 8 9",
         {"[Pantrix] Set8 has no name, copy skipped"},
         nullptr},
        {"copy_to_80",
         "pantrix copy 5 80",
         {"[Pantrix] Setout 80 does not exist, copy skipped"},
         nullptr},
        {"copy_from_80",
         "pantrix copy 80 5",
         {"[Pantrix] Setout 80 does not exist, copy skipped"},
         nullptr},
        {"restore_without_any_backup",
         "pantrix restore 7",
         {kBackedUp, "[Pantrix] No backup of Set7, restore skipped"},
         nullptr},
        {"restore_80",
         "pantrix restore 80",
         {"[Pantrix] Setout 80 does not exist, restore skipped"},
         nullptr},
    };
}

class SetoutEdits : public SetoutEditTest, public testing::WithParamInterface<EditCase> {};

// Only what the command names changes: every other setout, the untouched bytes of the one it
// writes, the carried items and storage stay byte for byte.
TEST_P(SetoutEdits, ChangeExactlyTheirSetout) {
    const EditCase& c = GetParam();
    Bytes expected = Save();
    const Bytes others[2] = {Save(0), Save(2)};
    if (c.change) {
        c.change(expected);
    }
    Expect(c.wire, c.lines);
    EXPECT_TRUE(Save() == expected);
    EXPECT_TRUE(Save(0) == others[0] && Save(2) == others[1]);
}

INSTANTIATE_TEST_SUITE_P(Commands, SetoutEdits, testing::ValuesIn(EditCases()),
                         [](const testing::TestParamInfo<EditCase>& test) {
                             return std::string(test.param.name);
                         });

// The backup holds all 80 records as they were before the first change, and is made once per
// save in a session.
TEST_F(SetoutEditTest, TheFirstChangeOfASaveIsBackedUpOnce) {
    const Bytes before = Save();
    Expect("pantrix save 7 Kit", {kBackedUp, "[Pantrix] Saved carried items as Set7 [Kit]"});
    disk_.stamp = "20270105-141510";
    Expect("pantrix rename 5 Drinks", {"[Pantrix] Renamed Set5 [Potions] to [Drinks]"});
    const auto text = pantrix::ReadSetoutBackup("PantrixBackups/slot1-20270105-141502.json");
    ASSERT_TRUE(text.has_value());
    for (std::uint32_t n = 0; n < map::kSetoutCount; ++n) {
        pantrix::SetoutBytes record{};
        ASSERT_TRUE(pantrix::ReadBackedUpSetout(*text, static_cast<std::int32_t>(n), record));
        EXPECT_TRUE(std::equal(record.begin(), record.end(), before.begin() + SetoutAt(n))) << n;
    }
    // Another save in play is backed up before its own first change.
    Arrange(2);
    game_.Install(2);
    Expect("pantrix rename 7 Two", {"[Pantrix] Setouts of save slot 2 backed up to "
                                    "PantrixBackups/slot2-20270105-141510.json",
                                    "[Pantrix] Renamed Set7 [Old] to [Two]"});
    EXPECT_EQ(disk_.files.size(), 2u);
}

// Without a backup nothing changes; once the disk works again the change backs up and lands.
TEST_F(SetoutEditTest, ABackupThatCannotBeWrittenStopsTheChange) {
    const Bytes before = Save();
    for (bool sim_game::MemoryDisk::*fail :
         {&sim_game::MemoryDisk::failFolder, &sim_game::MemoryDisk::failWrite,
          &sim_game::MemoryDisk::failReplace}) {
        disk_ = sim_game::MemoryDisk();
        disk_.*fail = true;
        Expect("pantrix copy 5 9", {"[Pantrix] Backup could not be written, copy skipped"});
        EXPECT_TRUE(Save() == before);
        EXPECT_TRUE(disk_.files.empty());
    }
    disk_ = sim_game::MemoryDisk();
    Expect("pantrix copy 5 9", {kBackedUp, "[Pantrix] Copied Set5 [Potions] to Set9"});
}

TEST_F(SetoutEditTest, NothingIsWrittenOrBackedUpWhereTheSaveIsNotWritable) {
    const Bytes before = Save();
    game_.SetStage(50);  // a stage loading
    Expect("pantrix save 7 Kit", {"[Pantrix] Player not in a playable stage, save skipped"});
    game_.SetStage(100);
    game_.Image().SetWritable(sim_game::kSaveData, false);
    Expect("pantrix rename 7 Kit", {"[Pantrix] Save data not writable, rename skipped"});
    game_.Image().SetWritable(sim_game::kSaveData, true);
    game_.Image().PokePointer(sim_game::kSaveHolder + map::kSaveDataPointer, 0);
    Expect("pantrix copy 5 9", {"[Pantrix] Save data not readable, copy skipped"});
    game_.Image().PokePointer(sim_game::kSaveHolder + map::kSaveDataPointer, sim_game::kSaveData);
    EXPECT_TRUE(Save() == before);
    EXPECT_TRUE(disk_.files.empty());
}

// A restore takes the newest backup made before it: the session's own, or, when it is the
// session's first change, the one before the backup it writes first.
TEST_F(SetoutEditTest, RestorePutsTheSetoutBackAsTheNewestEarlierBackupHoldsIt) {
    const Bytes original = Save();
    Expect("pantrix save 7 Kit", {kBackedUp, "[Pantrix] Saved carried items as Set7 [Kit]"});
    Expect("pantrix rename 9 Nine", {"[Pantrix] Renamed Set9 [Traps] to [Nine]"});
    Expect("pantrix restore 7",
           {"[Pantrix] Restored Set7 [Old] from PantrixBackups/slot1-20270105-141502.json"});
    Bytes expected = original;
    PutName(expected, 9, "Nine");
    EXPECT_TRUE(Save() == expected);

    // A new session backs up again before its first change; in the one after it, a restore as
    // the first change takes the backup before its own.
    pantrix::ResetSetoutBackups();
    disk_.stamp = "20270105-150000";
    Send("pantrix save 7 Again");
    pantrix::ResetSetoutBackups();
    disk_.stamp = "20270105-160000";
    Expect("pantrix restore 7",
           {"[Pantrix] Setouts of save slot 1 backed up to "
            "PantrixBackups/slot1-20270105-160000.json",
            "[Pantrix] Restored Set7 [Old] from PantrixBackups/slot1-20270105-150000.json"});
    EXPECT_TRUE(Save() == expected);
}

TEST_F(SetoutEditTest, RestoreSkipsBackupsThatCannotBeRead) {
    disk_.folders.insert("nativePC/plugins/PantrixBackups");
    disk_.files["nativePC/plugins/PantrixBackups/slot1-20270101-000000.json"] = "{\"broken";
    Expect("pantrix restore 7", {kBackedUp, "[Pantrix] No backup of Set7, restore skipped"});
}

// A word the game changes between the read and its store stops the change: every store before it
// is taken back, the game's word stays. A page that refuses the store does the same.
TEST_F(SetoutEditTest, AStoreStoppedIsTakenBack) {
    sim_game::WatchedMemory watched(game_.Image());
    pantrix::UseMemory(watched);
    Expect("pantrix rename 1 Warm", {kBackedUp, "[Pantrix] Renamed Set1 [] to [Warm]"});
    const Bytes before = Save();
    const Address entry2 = game_.Setout(7) + map::kSetoutItems + 2 * 16;
    const std::uint64_t gameWord = 0x0000000700000123;
    const std::size_t writes = watched.Writes().size();
    watched.beforeWrite = [&](std::size_t number, Address address) {
        if (number == writes + 3) {
            EXPECT_EQ(address, entry2);
            game_.Image().Poke(address, &gameWord, 8);
        }
    };
    Expect("pantrix save 7 Kit",
           {"[Pantrix] Setout 7 changed by the game during the save, save stopped, memory is back "
            "as it was"});
    Bytes expected = before;
    std::memcpy(expected.data() + SetoutAt(7) + map::kSetoutItems + 2 * 16, &gameWord, 8);
    EXPECT_TRUE(Save() == expected);
    EXPECT_GT(watched.Writes().size(), writes + 3);  // the two stores before it taken back

    watched.beforeWrite = nullptr;
    const std::size_t from = watched.Writes().size();
    watched.failWrite = [from](std::size_t number, Address) { return number == from + 2; };
    Expect("pantrix copy 5 7",
           {"[Pantrix] Setout 7 could not be written, copy stopped, memory is back as it was"});
    EXPECT_TRUE(Save() == expected);

    // The page stays read-only: the first store cannot be put back either.
    const std::size_t first = watched.Writes().size();
    watched.failWrite = [first](std::size_t number, Address) { return number >= first + 2; };
    Expect("pantrix copy 5 7", {"[Pantrix] Setout 7 could not be written, copy stopped, restore "
                                "failed: setout 7 left changed"});
    watched.failWrite = nullptr;
    // A stopped change is not the one undo undoes: the rename before it is.
    Expect("pantrix undo", {"[Pantrix] Undo: back to before the rename of Set1 [Warm]"});
}

// The title screen in the middle of a change: not one store more goes into the save, and nothing is
// taken back there, since it may be left for another save.
TEST_F(SetoutEditTest, NothingMoreIsWrittenOnceThePlayerHasLeft) {
    sim_game::WatchedMemory watched(game_.Image());
    pantrix::UseMemory(watched);
    Expect("pantrix rename 1 Warm", {kBackedUp, "[Pantrix] Renamed Set1 [] to [Warm]"});
    const std::size_t writes = watched.Writes().size();
    watched.beforeWrite = [&](std::size_t number, Address) {
        if (number == writes + 3) {
            game_.SetPlayerObject(0);
        }
    };
    Expect("pantrix save 7 Kit", {"[Pantrix] Setout 7 could not be written, save stopped, restore "
                                  "failed: setout 7 left changed"});
    EXPECT_EQ(watched.Writes().size(), writes + 3);
}

struct UndoCase {
    const char* name;
    std::string before;  // a change made first, kept
    std::string wire;
    std::string undone;
};

void PrintTo(const UndoCase& c, std::ostream* out) {
    *out << c.name;
}

class SetoutEditUndo : public SetoutEditTest, public testing::WithParamInterface<UndoCase> {};

// Each change undone puts the save back byte for byte; a second undo has nothing left.
TEST_P(SetoutEditUndo, PutsTheRecordBackByteForByte) {
    const UndoCase& c = GetParam();
    Send(c.before);
    const Bytes before = Save();
    testing_loader::Reset();
    Send(c.wire);
    ASSERT_FALSE(Save() == before) << testing::PrintToString(Lines());
    Expect("pantrix undo", {"[Pantrix] Undo: back to before " + c.undone});
    EXPECT_TRUE(Save() == before);
    Expect("pantrix undo", {"[Pantrix] Nothing to undo"});
    EXPECT_TRUE(Save() == before);
}

INSTANTIATE_TEST_SUITE_P(
    EachChange, SetoutEditUndo,
    testing::Values(
        UndoCase{"save", "pantrix list", "pantrix save 7 Kit", "the save to Set7 [Kit]"},
        UndoCase{"save_unnamed", "pantrix list", "pantrix save 8 Spare",
                 "the save to Set8 [Spare]"},
        UndoCase{"rename", "pantrix list", "pantrix rename 7 Hunting",
                 "the rename of Set7 [Hunting]"},
        UndoCase{"copy", "pantrix list", "pantrix copy 5 9", "the copy to Set9 [Potions]"},
        UndoCase{"restore", "pantrix save 7 Kit", "pantrix restore 7",
                 "the restore of Set7 [Old]"}),
    [](const testing::TestParamInfo<UndoCase>& test) { return std::string(test.param.name); });

TEST_F(SetoutEditTest, UndoIsRefusedWhenTheGameChangedTheSetoutSince) {
    Send("pantrix save 7 Kit");
    Bytes after = Save();
    const std::uint64_t gameWord = 0x0000000200000456;
    game_.Image().Poke(game_.Setout(7) + map::kSetoutItems, &gameWord, 8);
    std::memcpy(after.data() + SetoutAt(7) + map::kSetoutItems, &gameWord, 8);
    Expect("pantrix undo", {"[Pantrix] Undo refused: Set7 changed since the save"});
    EXPECT_TRUE(Save() == after);
}

// The last write is what undo undoes: a refill after a change, or a change after a refill; the
// write before it is no longer undone.
TEST_F(SetoutEditTest, UndoUndoesTheLastWriteRefillOrChange) {
    pantrix::g_currentSetout = 5;
    pantrix::g_settings.NoStock = true;  // storage lines would only add to the lines
    const Bytes start = Save();
    Send("pantrix save 7 Kit");
    const Bytes saved = Save();
    Expect("pantrix refill", {"[Pantrix] Pantrix form Set5 [Potions]"});
    Expect("pantrix undo", {"[Pantrix] Undo: back to before the refill from Set5 [Potions]"});
    EXPECT_TRUE(Save() == saved);
    Expect("pantrix undo", {"[Pantrix] Nothing to undo"});

    // A refill, then a change: the change is undone, the refill stays.
    Expect("pantrix refill", {"[Pantrix] Pantrix form Set5 [Potions]"});
    const Bytes refilled = Save();
    Expect("pantrix rename 7 Hunting", {"[Pantrix] Renamed Set7 [Kit] to [Hunting]"});
    Expect("pantrix undo", {"[Pantrix] Undo: back to before the rename of Set7 [Hunting]"});
    EXPECT_TRUE(Save() == refilled);
    Expect("pantrix undo", {"[Pantrix] Nothing to undo"});
    EXPECT_FALSE(Save() == start);

    // A refill that found nothing to change leaves the change before it to undo.
    Expect("pantrix copy 5 9", {"[Pantrix] Copied Set5 [Potions] to Set9"});
    Expect("pantrix refill", {"[Pantrix] Pantrix form Set5 [Potions]"});
    Expect("pantrix undo", {"[Pantrix] Undo: back to before the copy to Set9 [Potions]"});
    EXPECT_TRUE(Save() == refilled);
}

// The change stays with the save it was made in: on another save there is nothing to undo, and
// that save is not written; back on its own save it is undone.
TEST_F(SetoutEditTest, UndoAcrossASaveSwitch) {
    const Bytes before = Save();
    Send("pantrix save 7 Kit");
    const Bytes other = Save(2);
    game_.Install(2);
    Expect("pantrix undo", {"[Pantrix] Nothing to undo"});
    EXPECT_TRUE(Save(2) == other);
    game_.Install(1);
    Expect("pantrix undo", {"[Pantrix] Undo: back to before the save to Set7 [Kit]"});
    EXPECT_TRUE(Save() == before);
    EXPECT_TRUE(Save(2) == other);
}

// The list shows a change at once.
TEST_F(SetoutEditTest, ListShowsTheChangeAtOnce) {
    Send("pantrix rename 5 Drinks");
    testing_loader::Reset();
    Send("pantrix list");
    EXPECT_THAT(Lines(), testing::Contains(testing::StartsWith("[Pantrix] Set5 [Drinks] ")));
}

}  // namespace
