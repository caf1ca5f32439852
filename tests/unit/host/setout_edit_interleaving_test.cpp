// The game's own setout menu writes the same setout records as a setout change, at the same
// moment and without a lock. This explores the interleavings as the refill's explorer does: the
// simulated memory calls back before each of the plug-in's accesses, and the game makes one move
// there (writes the name, an entry or a trailing block word of the setout being written, changes
// what is being copied from, or makes the save read-only for a while). Every schedule of one move
// at any access of a save, a copy and the undo after each is held to exact values: the game's
// word kept, every other byte as the change and the lines say; seeded schedules of several moves
// to the same rule word by word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/memory_map.h"
#include "host/edit/setout_backup.h"
#include "host/edit/setout_edit.h"
#include "host/restore/setout_edit_journal.h"
#include "host/restore/setout_edit_undo.h"
#include "memory_disk.h"
#include "platform/backup_disk.h"
#include "refill_fixture.h"
#include "schedule_test.h"

namespace {

using pantrix::Address;
using Access = pantrix::MemoryImage::Access;
namespace map = pantrix::host_map;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSource = 5;
constexpr std::uint32_t kTarget = 7;

enum class Op : std::uint8_t { Save, Copy };

enum class Move : std::uint8_t {
    TargetName,   // the game's menu renames the setout being written
    TargetEntry,  // ... writes the entry the plug-in is about to touch (or entry 0)
    TargetTail,   // ... a trailing block word (the one about to be touched, or the first)
    SourceWord,   // the carried entry or copied setout's entry being read changes
    Unwritable,   // the save data read-only for the next 30 accesses
};
constexpr int kMoveCount = 5;
const char* const kMoveNames[kMoveCount] = {"TargetName", "TargetEntry", "TargetTail", "SourceWord",
                                            "Unwritable"};

struct ScheduledMove {
    std::size_t at;  // before the plug-in's access number `at`, from 1
    Move move;
};

enum class Phase : std::uint8_t { Edit, Undo };

class Explorer {
  public:
    explicit Explorer(sim_game::SimGame& game) : game_(game) {}

    // Runs the change and, when it landed, its undo; empty when every check holds.
    std::string Run(Op op, const std::vector<ScheduledMove>& moves);
    std::size_t Accesses() const { return accesses_; }

  private:
    void Arrange();
    // The save's setouts, carried block, storage and live tail.
    Bytes Capture() {
        Bytes all = game_.Image().PeekBytes(game_.Setout(0), map::kSetoutsBytes);
        for (const Bytes& part :
             {game_.Image().PeekBytes(game_.CarriedEntry(0), map::kCarriedBytes),
              game_.Image().PeekBytes(game_.StorageEntry(0), map::kStorageBytes),
              game_.Image().PeekBytes(game_.LiveTail(), map::kTailSize)}) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }
    // Where an address of the save lies in a capture.
    std::size_t Offset(Address address) const {
        const Address setouts = game_.Setout(0);
        if (address < setouts + map::kSetoutsBytes) {
            return static_cast<std::size_t>(address - setouts);
        }
        std::size_t offset = map::kSetoutsBytes;
        if (address < game_.CarriedEntry(0) + map::kCarriedBytes) {
            return offset + static_cast<std::size_t>(address - game_.CarriedEntry(0));
        }
        offset += map::kCarriedBytes;
        if (address < game_.StorageEntry(0) + map::kStorageBytes) {
            return offset + static_cast<std::size_t>(address - game_.StorageEntry(0));
        }
        return offset + map::kStorageBytes + static_cast<std::size_t>(address - game_.LiveTail());
    }
    void OnAccess(Access access, Address address);
    void Play(Move move, Address address);
    // The start of the group of words the plug-in reads `word` with, in the change.
    Address GroupOf(Address word) const;
    pantrix::RunOutcome Change(Op op);
    std::vector<std::string> Lines() const { return testing_loader::Texts(); }

    sim_game::SimGame& game_;
    sim_game::MemoryDisk disk_;
    const std::vector<ScheduledMove>* moves_ = nullptr;
    std::size_t accesses_ = 0;
    std::size_t writableAgainAt_ = 0;
    Address sourceFirst_ = 0;  // the first entry the change reads its entries from
    Phase phase_ = Phase::Edit;
    std::map<Address, std::size_t> readAt_;  // the change's first load of each group
    // The game's writes, in order: word, value, and whether the change read it after the write.
    struct GameWrite {
        Address word;
        std::uint64_t value;
        bool readAfter;
    };
    std::vector<GameWrite> gameWrites_;
    std::uint64_t next_ = 0x4400000000000001;
    bool backedUp_ = false;
};

void Explorer::Arrange() {
    auto& image = game_.Image();
    image.SetWritable(sim_game::kSaveData, true);
    Bytes setouts(map::kSetoutsBytes);
    for (std::size_t k = 0; k < setouts.size(); ++k) {
        setouts[k] = static_cast<std::uint8_t>(k * 7 + 1);
    }
    image.Poke(game_.Setout(0), setouts.data(), setouts.size());
    Bytes carried(map::kCarriedBytes);
    for (std::size_t k = 0; k < carried.size(); ++k) {
        carried[k] = static_cast<std::uint8_t>(k * 11 + 5);
    }
    image.Poke(game_.CarriedEntry(0), carried.data(), carried.size());
    Bytes tail(map::kTailSize);
    for (std::size_t k = 0; k < tail.size(); ++k) {
        tail[k] = static_cast<std::uint8_t>(k * 3 + 2);
    }
    image.Poke(game_.LiveTail(), tail.data(), tail.size());
    game_.SetSetoutName(kSource, "Potions");
    game_.SetSetoutName(kTarget, "Old");
    testing_loader::Reset();
    virtual_os::Reset();
    pantrix::ResetTakeBack();
    pantrix::ForgetUndo();
    pantrix::ForgetSetoutEdit();
    // The session's backup is made once, before: its accesses are not the change's.
    if (!backedUp_) {
        pantrix::UseDisk(disk_);
        pantrix::ResetSetoutBackups();
        image.beforeAccess = nullptr;
        backedUp_ = pantrix::BackUpSetoutsOnce(image, game_.Slot(),
                                               sim_game::SimGame::SlotRecord(game_.Slot()), "save");
    }
    testing_loader::Reset();
}

Address Explorer::GroupOf(Address word) const {
    for (const Address setout : {game_.Setout(kTarget), game_.Setout(kSource)}) {
        if (word >= setout && word < setout + map::kSetoutStride) {
            const Address offset = word - setout;
            return setout + (offset < map::kSetoutItems  ? map::kSetoutName
                             : offset < map::kSetoutTail ? map::kSetoutItems
                                                         : map::kSetoutTail);
        }
    }
    return word < game_.LiveTail() ? game_.CarriedEntry(0) : game_.LiveTail();
}

void Explorer::Play(Move move, Address address) {
    const Address target = game_.Setout(kTarget);
    const auto inside = [](Address a, Address first, std::size_t size) {
        return a >= first && a < first + size;
    };
    Address word = 0;
    switch (move) {
        case Move::TargetName:
            word = target + map::kSetoutName;
            break;
        case Move::TargetEntry:
            word = inside(address, target + map::kSetoutItems, map::kSetoutItemsSize)
                       ? address - (address - target - map::kSetoutItems) % 16
                       : target + map::kSetoutItems;
            break;
        case Move::TargetTail:
            word = inside(address, target + map::kSetoutTail, map::kTailSize)
                       ? address & ~Address{7}
                       : target + map::kSetoutTail;
            break;
        case Move::SourceWord:
            word = inside(address, sourceFirst_, map::kCarriedBytes)
                       ? address - (address - sourceFirst_) % 16
                       : sourceFirst_;
            break;
        case Move::Unwritable:
            game_.Image().SetWritable(sim_game::kSaveData, false);
            writableAgainAt_ = accesses_ + 30;
            return;
    }
    const std::uint64_t value = next_++;
    game_.Image().Poke(word, &value, 8);
    gameWrites_.push_back(GameWrite{word, value, false});
}

void Explorer::OnAccess(Access access, Address address) {
    ++accesses_;
    if (writableAgainAt_ != 0 && accesses_ >= writableAgainAt_) {
        game_.Image().SetWritable(sim_game::kSaveData, true);
        writableAgainAt_ = 0;
    }
    for (const ScheduledMove& scheduled : *moves_) {
        if (scheduled.at == accesses_) {
            Play(scheduled.move, address);
        }
    }
    if (phase_ == Phase::Edit && access == Access::Load && readAt_.count(address) == 0) {
        readAt_[address] = accesses_;
        for (GameWrite& write : gameWrites_) {
            write.readAfter = write.readAfter || GroupOf(write.word) == address;
        }
    }
}

pantrix::RunOutcome Explorer::Change(Op op) {
    pantrix::SetoutEdit edit;
    edit.kind = op == Op::Save ? pantrix::SetoutEditKind::Save : pantrix::SetoutEditKind::Copy;
    edit.setout = op == Op::Save ? kTarget : kSource;
    edit.target = kTarget;
    edit.named = op == Op::Save;
    edit.name = op == Op::Save ? "Kit" : "";
    return pantrix::EditSetout(edit);
}

bool Has(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string Explorer::Run(Op op, const std::vector<ScheduledMove>& moves) {
    // What the change makes of the save, and of the save with the game's writes made first.
    const auto clean = [&](const std::vector<GameWrite>& first) {
        Arrange();
        for (const GameWrite& write : first) {
            game_.Image().Poke(write.word, &write.value, 8);
        }
        Change(op);
        return Capture();
    };
    const Bytes landed = clean({});

    Arrange();
    const Bytes original = Capture();
    sourceFirst_ =
        op == Op::Save ? game_.CarriedEntry(0) : game_.Setout(kSource) + map::kSetoutItems;
    moves_ = &moves;
    accesses_ = 0;
    writableAgainAt_ = 0;
    readAt_.clear();
    gameWrites_.clear();
    phase_ = Phase::Edit;
    game_.Image().beforeAccess = [this](Access access, Address address) {
        OnAccess(access, address);
    };
    const pantrix::RunOutcome outcome = Change(op);
    const std::vector<GameWrite> duringEdit = gameWrites_;
    const Bytes afterEdit = Capture();
    phase_ = Phase::Undo;
    if (outcome == pantrix::RunOutcome::Landed && pantrix::SetoutEditToUndo()) {
        pantrix::UndoSetoutEdit();
    }
    game_.Image().beforeAccess = nullptr;
    game_.Image().SetWritable(sim_game::kSaveData, true);
    const Bytes final = Capture();
    const std::vector<std::string> lines = Lines();
    const std::vector<GameWrite> writes = gameWrites_;

    std::ostringstream broke;
    const auto with = [&](Bytes bytes, const std::vector<GameWrite>& game) {
        for (const GameWrite& write : game) {
            std::memcpy(bytes.data() + Offset(write.word), &write.value, 8);
        }
        return bytes;
    };
    const bool single = moves.size() <= 1;
    const bool changeLanded = outcome == pantrix::RunOutcome::Landed;
    const bool stoppedBack = Has(lines, " stopped, memory is back as it was");
    // After the change: as it lands on what it read, with the game's later words kept; or as it
    // was, with the game's words, when it stopped or was skipped.
    Bytes expectedEdit;
    if (changeLanded) {
        std::vector<GameWrite> first;
        std::vector<GameWrite> later;
        for (const GameWrite& write : duringEdit) {
            (write.readAfter ? first : later).push_back(write);
        }
        expectedEdit = with(first.empty() ? landed : clean(first), later);
    } else {
        expectedEdit = with(original, duringEdit);
        if (!stoppedBack && Has(lines, " stopped, ")) {
            broke << "a stopped change left memory changed; ";
        }
    }
    if (single && afterEdit != expectedEdit) {
        broke << "after the change memory is not as the lines say; ";
    }
    // After the undo: as before the change with every game word kept, or, refused or stopped,
    // as after the change with the game's words.
    const bool undone = Has(lines, "[Pantrix] Undo: back to before the ");
    const Bytes expectedFinal = undone ? with(original, writes) : with(expectedEdit, writes);
    if (single && final != expectedFinal) {
        broke << "after the undo memory is not as the lines say; ";
    }
    if (!single) {
        // Word by word: every byte outside the written setout's words as the game left it; every
        // word of it the game did not write as before the change, or as the change leaves it.
        const Bytes before = with(original, writes);
        const Bytes after = with(landed, writes);
        const Address target = game_.Setout(kTarget);
        std::vector<bool> word(final.size(), false);
        for (std::size_t k = 0; k < pantrix::kSetoutWords; ++k) {
            const std::size_t at = Offset(pantrix::SetoutWordAddress(target, k));
            for (std::size_t b = 0; b < 8; ++b) {
                word[at + b] = true;
            }
        }
        // The game's last word at each place, and whether the change read it there.
        std::map<std::size_t, GameWrite> byGame;
        for (const GameWrite& write : writes) {
            byGame[Offset(write.word)] = write;
        }
        for (std::size_t at = 0; at < final.size(); at += 8) {
            const bool same =
                std::equal(final.begin() + at, final.begin() + at + 8, before.begin() + at);
            const bool changed =
                std::equal(final.begin() + at, final.begin() + at + 8, after.begin() + at);
            if (const auto game = byGame.find(at); game != byGame.end()) {
                // The game's own word, or the change's over what it read.
                std::uint64_t now = 0;
                std::memcpy(&now, final.data() + at, 8);
                const bool ours =
                    std::equal(final.begin() + at, final.begin() + at + 8, landed.begin() + at);
                if (now != game->second.value && !(game->second.readAfter && ours)) {
                    broke << "the game's word at " << at << " overwritten; ";
                    break;
                }
                continue;
            }
            if (!word[at] ? !same : !(same || changed)) {
                broke << "byte " << at << " neither as before nor as the change leaves it; ";
                break;
            }
            if (word[at] && !same && (undone || !changeLanded)) {
                broke << "byte " << at << " changed though the lines say it is back; ";
                break;
            }
        }
    }
    if (!broke.str().empty()) {
        std::ostringstream out;
        out << (op == Op::Save ? "save" : "copy") << ":";
        for (const ScheduledMove& m : moves) {
            out << ' ' << kMoveNames[static_cast<int>(m.move)] << '@' << m.at;
        }
        out << " -> " << broke.str() << "lines:";
        for (const std::string& line : lines) {
            out << " | " << line;
        }
        return out.str();
    }
    return {};
}

class SetoutEditInterleavings : public ScheduleTest {
  protected:
    void TearDown() override {
        pantrix::UseDisk(pantrix::RealDisk());
        GameTest::TearDown();
    }
};

// One move of every kind at every access of a save and of a copy, and of the undo after each.
TEST_F(SetoutEditInterleavings, EveryScheduleOfOneGameMoveKeepsTheGamesWordAndNothingElse) {
    Explorer explorer(game_);
    for (const Op op : {Op::Save, Op::Copy}) {
        Note(explorer.Run(op, {}));
        const std::size_t accesses = explorer.Accesses();
        ASSERT_GT(accesses, 100u);  // the change's stores and the undo's
        for (std::size_t at = 1; at <= accesses + 1; ++at) {
            for (int move = 0; move < kMoveCount; ++move) {
                Note(explorer.Run(op, {{at, static_cast<Move>(move)}}));
            }
        }
    }
    Summarise();
}

// Several moves at random accesses.
TEST_F(SetoutEditInterleavings, RandomSchedulesOfSeveralGameMovesKeepEveryOtherByte) {
    Explorer explorer(game_);
    std::size_t accesses[2];
    for (const Op op : {Op::Save, Op::Copy}) {
        explorer.Run(op, {});
        accesses[static_cast<int>(op)] = explorer.Accesses();
    }
    std::mt19937 random(0x5E70);
    for (int n = 0; n < 400; ++n) {
        const Op op = random() % 2 == 0 ? Op::Save : Op::Copy;
        std::vector<ScheduledMove> moves(2 + random() % 3);
        for (ScheduledMove& m : moves) {
            m.at = 1 + random() % accesses[static_cast<int>(op)];
            // Not the source: a source word changed before the read changes what the change
            // leaves, which only the single moves work out.
            constexpr Move kMoves[] = {Move::TargetName, Move::TargetEntry, Move::TargetTail,
                                       Move::Unwritable};
            m.move = kMoves[random() % 4];
        }
        Note(explorer.Run(op, moves));
    }
    Summarise();
}

}  // namespace
