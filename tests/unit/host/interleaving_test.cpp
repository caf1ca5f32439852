// The game's own thread runs beside the refill, its take-back and undo, without a lock. Instead of
// picking the interleavings by hand, this explores them: the simulated memory calls back before
// each of the plug-in's accesses, and a deterministic game makes one of its own moves there. Every
// schedule with one move at any access of a refill, its take-back and an undo is run over a table
// of layouts, and a few thousand seeded schedules of several moves. Each schedule checks that no
// item was made or lost unless a line names exactly how many (for the layouts marked exact: only
// where no exact result exists; an item the game used more of than there was before the stopped
// run, only the run's own, may end as it was before it under a line that says memory is back as
// it was), that every entry the plug-in wrote holds a whole item, and that
// an undo that refuses writes nothing. The game may also load the save again while a take-back is
// pending: after that nothing the plug-in wrote may stay, and a line may say memory is back as it
// was only if it was when the save was loaded again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "game/memory_map.h"
#include "host/play/refill.h"
#include "host/play/slot_follow.h"
#include "host/refill/refill_plan.h"
#include "host/restore/take_back.h"
#include "host/restore/undo.h"
#include "refill_fixture.h"
#include "schedule_test.h"

namespace {

using pantrix::Address;
using sim_game::Item;
using sim_game::SimGame;
using Access = pantrix::MemoryImage::Access;
namespace map = pantrix::host_map;

constexpr std::uint32_t A = 101, B = 102, C = 103, D = 104, E = 105, F = 106;
constexpr std::uint32_t kPickedUp = 900;  // what the game's player picks up that nobody held
constexpr std::int32_t kSetout = 3;
constexpr std::size_t kTailWordsChanged = 3;

using Totals = std::map<std::uint32_t, std::int64_t>;

struct Layout {
    const char* name;
    bool noStock;
    std::vector<Placed> setout;
    std::vector<Placed> carried;
    std::vector<Placed> storage;
    bool storageFull = false;  // every entry not listed holds one of an item of its own
    // Every item ends as it began plus the game's changes, except one the game used more of than
    // there could be: items the take-back moves settle where they came from, not in a named line.
    // Without storage the one carried entry cannot hold two items, so there only when the game
    // picked nothing up.
    bool exact = false;
};

std::vector<Placed> Sequence(std::uint32_t firstId, std::int32_t count, std::uint32_t entries,
                             std::uint32_t firstEntry = 0) {
    std::vector<Placed> placed;
    for (std::uint32_t k = 0; k < entries; ++k) {
        placed.push_back(Placed{firstEntry + k, Item{firstId + k, count}});
    }
    return placed;
}

std::vector<Layout> Layouts() {
    return {
        // Carried (A,2), storage (A,10), the setout asks for 5: the player may use all five.
        {"CountRaised", false, {{0, {A, 5}}}, {{0, {A, 2}}}, {{0, {A, 10}}}},
        // Storage short of A empties its entry, which the surplus B then takes.
        {"EntryEmptiedAndReused", false, {{0, {A, 6}}}, {{0, {B, 4}}}, {{0, {A, 3}}, {1, {C, 5}}}},
        // Every carried item changes to another one that storage holds.
        {"AllFortyChangeItem", false, Sequence(200, 3, 40), Sequence(100, 5, 40),
         Sequence(200, 10, 40)},
        // Without storage: the carried entry changes item and count.
        {"NoStock", true, {{0, {B, 5}}, {1, {C, 1}}}, {{0, {A, 2}}, {1, {C, 4}}}, {{0, {B, 7}}}},
        // Storage holds none of C and too few of D; D's entry ends at exactly nothing.
        {"StorageShort",
         false,
         {{0, {C, 3}}, {1, {D, 10}}, {2, {E, 4}}},
         {{1, {D, 2}}, {2, {E, 1}}},
         {{0, {D, 4}}, {1, {E, 3}}}},
        // No free storage entry for the surplus.
        {"StorageFull", false, {{0, {A, 1}}}, {{0, {A, 3}}, {1, {B, 2}}}, {{5, {A, 4}}}, true},
        // Counts near the cap: storage capped, a carried count near 9999.
        {"NearTheCap",
         false,
         {{0, {E, 5}}, {1, {A, 1}}, {2, {F, 9998}}},
         {{0, {E, 8}}, {1, {A, 9999}}, {2, {F, 2}}},
         {{0, {E, 9998}}, {1, {A, 9990}}, {2, {F, 9999}}}},
        // A carried entry whose item changes with a large count.
        {"ItemChangesCount", false, {{0, {B, 1}}}, {{0, {A, 99}}}, {{0, {B, 50}}, {1, {A, 1}}}},
        // Carried entry 1's B moves into the free storage entry 0, where the game may use or
        // remove them.
        {"MovedToStorage",
         false,
         {{0, {A, 2}}},
         {{0, {A, 2}}, {1, {B, 4}}},
         {{1, {C, 5}}},
         false,
         true},
        // Without storage the carried (A,2) becomes (B,5), and the game may use the new B.
        {"NoStockNewItem", true, {{0, {B, 5}}}, {{0, {A, 2}}}, {}, false, true},
    };
}

// One move of the game's thread, from the game's own catalogue.
enum class Move : std::uint8_t {
    UseCarried,       // the player uses one of a carried item (the entry empties at the last)
    EmptyCarried,     // every item of a carried entry used: the game writes an empty entry
    PickUpCarried,    // one more of a carried item, or a new item in a free carried entry
    PickUpStorage,    // one more of a stored item, or a new item in a free storage entry
    TakeFromStorage,  // one item out of a storage entry
    TailWord,         // the game changes a trailing block word
    Unwritable,       // the save data read-only for a few accesses
    UnwritableLong,   // ... until the refill or undo has ended: its take-back stays pending
    UseEveryCarried,  // the player uses one of each carried item at once
    EmptyStorage,     // every item of a storage entry taken out: the game writes an empty entry
    Reload,           // while a take-back is pending: the save loaded again (every entry as it
                      // was before the refill, the counter back)
    TitleScreen,      // the player object gone; at the next pass it is back, with another save
                      // loaded and moving
};
constexpr int kMoveCount = 12;
const char* const kMoveNames[kMoveCount] = {"UseCarried",    "EmptyCarried",    "PickUpCarried",
                                            "PickUpStorage", "TakeFromStorage", "TailWord",
                                            "Unwritable",    "UnwritableLong",  "UseEveryCarried",
                                            "EmptyStorage",  "Reload",          "TitleScreen"};

// The entry a move works on: the one the plug-in is about to access, or the one it stored to last.
enum class Target : std::uint8_t { ThisAccess, LastStored };

struct ScheduledMove {
    std::size_t at;  // the access before which the game moves, from 1
    Move move;
    Target target;
};

// The targets that make a difference to a move: the moves that are not about one entry ignore it.
std::vector<Target> TargetsOf(Move move) {
    if (move == Move::TailWord || move == Move::Unwritable || move == Move::UnwritableLong ||
        move == Move::UseEveryCarried || move == Move::Reload || move == Move::TitleScreen) {
        return {Target::ThisAccess};
    }
    return {Target::ThisAccess, Target::LastStored};
}

std::string Describe(const std::vector<ScheduledMove>& moves) {
    std::ostringstream out;
    for (const ScheduledMove& m : moves) {
        out << kMoveNames[static_cast<int>(m.move)] << '@' << m.at
            << (m.target == Target::ThisAccess ? "/this " : "/last ");
    }
    return out.str();
}

bool ValidEntry(Item item) {
    return item.id == 0 ? item.count == 0 : item.count >= 1 && item.count <= 9999;
}

enum class Phase : std::uint8_t { Refill, Passes, Undo, Done };

class Explorer {
  public:
    explicit Explorer(SimGame& game) : game_(game) {}

    // Runs one schedule on the layout; empty when every check holds, else what broke.
    std::string Run(const Layout& layout, const std::vector<ScheduledMove>& moves);
    std::size_t Accesses() const { return accesses_; }
    // The access of the refill's last store in the last run, and the first access after the
    // refill (its take-back's deadline included).
    std::size_t LastRefillStore() const { return lastRefillStore_; }
    std::size_t FirstPass() const { return firstPass_; }

  private:
    void Arrange(const Layout& layout);
    Totals Count() const;
    void OnAccess(Access access, Address address);
    void Play(const ScheduledMove& scheduled, Address address);
    void Change(Address entry, Item now);
    void Reload();
    bool BackAsItWas() const;
    Totals RunsOwnUsed(bool refillLanded) const;
    std::string Check(const Layout& layout, const Totals& start,
                      const std::vector<std::string>& lines) const;
    void Passes(Phase phase, int count);

    bool InCarried(Address a) const {
        return a >= game_.CarriedEntry(0) && a < game_.CarriedEntry(0) + map::kCarriedBytes;
    }
    bool InStorage(Address a) const {
        return a >= game_.StorageEntry(0) && a < game_.StorageEntry(0) + map::kStorageBytes;
    }
    Item At(Address entry) const {
        Item item;
        game_.Image().Peek(entry, &item, sizeof item);
        return item;
    }

    SimGame& game_;
    const std::vector<ScheduledMove>* moves_ = nullptr;
    std::size_t accesses_ = 0;
    static constexpr std::size_t kAtNextPass = static_cast<std::size_t>(-1);
    std::size_t writableAgainAt_ = 0;
    std::size_t firstPass_ = 0;
    Phase phase_ = Phase::Refill;
    Address lastStored_ = 0;
    std::size_t undoStores_ = 0;
    std::size_t lastRefillStore_ = 0;
    Totals game_changes_;
    Totals carriedChanges_;  // the game's changes in the carried entries
    bool captured_[3] = {};
    pantrix::Snapshot snapshot_;
    bool pickedUp_ = false;
    // The save as arranged (carried items, storage, trailing block), and once it was loaded again,
    // each item entry as the reload and the game's moves since left it.
    std::vector<std::uint8_t> arranged_[3];
    bool reloaded_ = false;
    std::map<Address, Item> sinceReload_;
    // Whether memory was back as it was when the save was loaded again, and the lines until then.
    bool backAtReload_ = false;
    std::size_t linesAtReload_ = 0;
    const Layout* layout_ = nullptr;
    Totals start_;
    std::uint32_t counter_ = 0;
    // The title screen: at which access the player object went, and the save left behind as it
    // was then (carried items, storage, trailing block).
    std::size_t titleAt_ = 0;
    std::vector<std::uint8_t> atTitle_;
    std::uint32_t moving_ = 0;  // the slot whose counter the game advances
};

// The other save the player loads from the title screen.
constexpr std::uint32_t kOtherSlot = 2;

// The slot's activity counter as arranged; the game advances it at every access.
constexpr std::uint32_t kCounterStart = 1000;

void Explorer::Arrange(const Layout& layout) {
    auto& image = game_.Image();
    image.SetWritable(sim_game::kSaveData, true);
    const std::vector<std::uint8_t> zeros(map::kStorageBytes);
    image.Poke(game_.Setout(kSetout) + map::kSetoutItems, zeros.data(), map::kCarriedBytes);
    image.Poke(game_.CarriedEntry(0), zeros.data(), map::kCarriedBytes);
    image.Poke(game_.StorageEntry(0), zeros.data(), map::kStorageBytes);
    image.Poke(game_.LiveTail(), zeros.data(), map::kTailSize);
    std::vector<std::uint8_t> tail(map::kTailSize);
    for (std::size_t k = 0; k < kTailWordsChanged * 8; ++k) {
        tail[k] = static_cast<std::uint8_t>(k + 1);
    }
    game_.SetSetoutTail(kSetout, tail);
    game_.SetSetoutName(kSetout, "Hunt");
    if (layout.storageFull) {
        for (std::uint32_t j = 0; j < map::kStorageCount; ++j) {
            game_.SetStorage(j, Item{1000 + j, 1});
        }
    }
    Place(game_, kSetout, layout.setout, layout.carried, layout.storage);
    counter_ = kCounterStart;
    game_.SetCounter(game_.Slot(), counter_);
    arranged_[0] = image.PeekBytes(game_.CarriedEntry(0), map::kCarriedBytes);
    arranged_[1] = image.PeekBytes(game_.StorageEntry(0), map::kStorageBytes);
    arranged_[2] = image.PeekBytes(game_.LiveTail(), map::kTailSize);

    testing_loader::Reset();
    virtual_os::Reset();
    pantrix::g_settings = pantrix::Settings();
    pantrix::g_settings.LimitRange = false;
    pantrix::g_settings.NoStock = layout.noStock;
    pantrix::g_currentSetout = kSetout;
    pantrix::ResetTakeBack();
    pantrix::ForgetUndo();
    pantrix::ResetSaveInPlay();
    game_.SetPlayerObject(sim_game::kPlayerObject);
    game_.Install(game_.Slot());
}

Totals Explorer::Count() const {
    Totals totals;
    for (const Item& item : game_.AllCarried()) {
        totals[item.id] += item.count;
    }
    for (const Item& item : game_.AllStorage()) {
        totals[item.id] += item.count;
    }
    totals.erase(0);
    return totals;
}

void Explorer::Change(Address entry, Item now) {
    const Item before = At(entry);
    game_changes_[before.id] -= before.count;
    game_changes_[now.id] += now.count;
    if (InCarried(entry) && captured_[1]) {  // from the refill's read of the carried items on
        carriedChanges_[before.id] -= before.count;
        carriedChanges_[now.id] += now.count;
    }
    game_.Image().Poke(entry, &now, sizeof now);
    if (reloaded_) {
        sinceReload_[entry] = now;
    }
}

// The first entry of a part that `fits`, looked for from `preferred` (when it lies in the part).
template <class Fits>
Address Pick(Address first, std::uint32_t count, Address preferred, Fits fits, SimGame& game) {
    if (preferred >= first && preferred < first + count * 16) {
        const Address entry = preferred - (preferred - first) % 16;
        Item item;
        game.Image().Peek(entry, &item, sizeof item);
        if (fits(item)) {
            return entry;
        }
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        Item item;
        game.Image().Peek(first + k * 16, &item, sizeof item);
        if (fits(item)) {
            return first + k * 16;
        }
    }
    return 0;
}

void Explorer::Play(const ScheduledMove& scheduled, Address address) {
    const Address preferred = scheduled.target == Target::ThisAccess ? address : lastStored_;
    auto held = [](Item item) { return item.id != 0 && item.count > 0; };
    auto room = [](Item item) { return item.id == 0 || item.count < 9999; };
    const Address carried = game_.CarriedEntry(0);
    const Address storage = game_.StorageEntry(0);
    Address entry = 0;
    switch (scheduled.move) {
        case Move::UseCarried:
            if ((entry = Pick(carried, map::kCarriedCount, preferred, held, game_)) != 0) {
                const Item item = At(entry);
                Change(entry, item.count == 1 ? Item{} : Item{item.id, item.count - 1});
            }
            break;
        case Move::EmptyCarried:
            if ((entry = Pick(carried, map::kCarriedCount, preferred, held, game_)) != 0) {
                Change(entry, Item{});
            }
            break;
        case Move::PickUpCarried:
        case Move::PickUpStorage: {
            const bool toCarried = scheduled.move == Move::PickUpCarried;
            entry =
                Pick(toCarried ? carried : storage,
                     toCarried ? map::kCarriedCount : map::kStorageCount, preferred, room, game_);
            if (entry != 0) {
                const Item item = At(entry);
                Change(entry, item.id == 0 ? Item{kPickedUp, 1} : Item{item.id, item.count + 1});
                pickedUp_ = true;
            }
            break;
        }
        case Move::TakeFromStorage:
            if ((entry = Pick(storage, map::kStorageCount, preferred, held, game_)) != 0) {
                const Item item = At(entry);
                Change(entry, item.count == 1 ? Item{} : Item{item.id, item.count - 1});
            }
            break;
        case Move::TailWord: {
            const Address tail = game_.LiveTail();
            const Address word = preferred >= tail && preferred < tail + map::kTailSize
                                     ? preferred & ~Address{7}
                                     : tail;
            std::uint64_t value = 0;
            game_.Image().Peek(word, &value, 8);
            value ^= 0x5A5A5A5A00000000;
            game_.Image().Poke(word, &value, 8);
            break;
        }
        case Move::UseEveryCarried:
            for (std::uint32_t i = 0; i < map::kCarriedCount; ++i) {
                const Item item = At(game_.CarriedEntry(i));
                if (held(item)) {
                    Change(game_.CarriedEntry(i),
                           item.count == 1 ? Item{} : Item{item.id, item.count - 1});
                }
            }
            break;
        case Move::EmptyStorage:
            if ((entry = Pick(storage, map::kStorageCount, preferred, held, game_)) != 0) {
                Change(entry, Item{});
            }
            break;
        case Move::Reload:
            if (pantrix::TakeBackPending()) {
                Reload();
            }
            break;
        case Move::TitleScreen:
            if (titleAt_ == 0) {
                game_.SetPlayerObject(0);
                titleAt_ = accesses_;
                atTitle_ = RefillBytes(game_);
            }
            break;
        case Move::Unwritable:
        case Move::UnwritableLong:
            game_.Image().SetWritable(sim_game::kSaveData, false);
            writableAgainAt_ = scheduled.move == Move::Unwritable ? accesses_ + 40 : kAtNextPass;
            break;
    }
}

// Every item entry and the trailing block as arranged, the counter back: what the game changed
// until now counts no more, and nothing the plug-in wrote may stay.
void Explorer::Reload() {
    backAtReload_ = BackAsItWas();
    linesAtReload_ = testing_loader::Texts().size();
    auto& image = game_.Image();
    image.Poke(game_.CarriedEntry(0), arranged_[0].data(), arranged_[0].size());
    image.Poke(game_.StorageEntry(0), arranged_[1].data(), arranged_[1].size());
    image.Poke(game_.LiveTail(), arranged_[2].data(), arranged_[2].size());
    counter_ = kCounterStart;
    game_.SetCounter(game_.Slot(), counter_);
    reloaded_ = true;
    for (auto& [id, n] : game_changes_) {
        n = 0;
    }
    for (std::uint32_t i = 0; i < map::kCarriedCount; ++i) {
        sinceReload_[game_.CarriedEntry(i)] = At(game_.CarriedEntry(i));
    }
    for (std::uint32_t j = 0; j < map::kStorageCount; ++j) {
        sinceReload_[game_.StorageEntry(j)] = At(game_.StorageEntry(j));
    }
}

void Explorer::OnAccess(Access access, Address address) {
    ++accesses_;
    if (moving_ == game_.Slot()) {
        game_.SetCounter(moving_, ++counter_);
    } else {
        game_.SetCounter(moving_, game_.Image().PeekU32(SimGame::CounterAddress(moving_)) + 1);
    }
    if (writableAgainAt_ != 0 && accesses_ >= writableAgainAt_) {
        game_.Image().SetWritable(sim_game::kSaveData, true);
        writableAgainAt_ = 0;
    }
    for (const ScheduledMove& scheduled : *moves_) {
        // At the title screen the game changes no save.
        if (scheduled.at == accesses_ && titleAt_ == 0) {
            Play(scheduled, address);
        }
    }
    if (access == Access::Store) {
        if (InCarried(address) || InStorage(address)) {
            lastStored_ = address;
        }
        if (phase_ == Phase::Undo) {
            ++undoStores_;
        }
        if (phase_ == Phase::Refill) {
            lastRefillStore_ = accesses_;
        }
    }
    // What the refill reads, as it reads it: its plan is worked out on this.
    if (phase_ == Phase::Refill && access == Access::Load) {
        const Address ranges[3] = {game_.Setout(kSetout) + map::kSetoutItems, game_.CarriedEntry(0),
                                   game_.StorageEntry(0)};
        std::array<pantrix::ItemValue, map::kCarriedCount>* small[2] = {&snapshot_.setout,
                                                                        &snapshot_.carried};
        for (int r = 0; r < 3; ++r) {
            if (address != ranges[r] || captured_[r]) {
                continue;
            }
            captured_[r] = true;
            const std::uint32_t count = r < 2 ? map::kCarriedCount : map::kStorageCount;
            for (std::uint32_t k = 0; k < count; ++k) {
                const Item item = At(ranges[r] + k * 16);
                (r < 2 ? (*small[r])[k] : snapshot_.storage[k]) =
                    pantrix::ItemValue{item.id, item.count};
            }
        }
    }
}

void Explorer::Passes(Phase phase, int count) {
    phase_ = phase;
    firstPass_ = firstPass_ != 0 ? firstPass_ : accesses_ + 1;
    if (writableAgainAt_ == kAtNextPass) {
        game_.Image().SetWritable(sim_game::kSaveData, true);
        writableAgainAt_ = 0;
    }
    // The title screen seen by a pass, then the other save loaded: the player object back, and
    // that save's counter moving.
    if (titleAt_ != 0 && moving_ == game_.Slot()) {
        pantrix::FollowSaveInPlay();
        game_.SetPlayerObject(sim_game::kPlayerObject);
        moving_ = kOtherSlot;
    }
    for (int pass = 0; pass < count && pantrix::TakeBackPending(); ++pass) {
        pantrix::ContinueTakeBackInPlay();
    }
}

// The items a refill planned on `snapshot` moves in or out of existence (shortfalls given, the
// excess over the cap dropped).
Totals Planned(const pantrix::Snapshot& snapshot, bool settle) {
    pantrix::RefillPlan plan;
    pantrix::PlanRefill(snapshot, settle, plan);
    Totals change;
    for (std::uint32_t i = 0; i < map::kCarriedCount; ++i) {
        change[plan.carried[i].id] += plan.carried[i].count;
        change[snapshot.carried[i].id] -= snapshot.carried[i].count;
    }
    if (settle) {
        for (std::uint32_t j = 0; j < map::kStorageCount; ++j) {
            change[plan.storage[j].id] += plan.storage[j].count;
            change[snapshot.storage[j].id] -= snapshot.storage[j].count;
        }
    }
    return change;
}

// The items a take-back line names as left changed, "item 7 +3 and item 9 -2".
Totals Named(const std::string& line) {
    Totals named;
    static const std::regex item("item ([0-9]+) ([+-][0-9]+)");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), item);
         it != std::sregex_iterator(); ++it) {
        named[static_cast<std::uint32_t>(std::stoul((*it)[1]))] += std::stoll((*it)[2]);
    }
    return named;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Per item, how many of the items the stopped run had put in the game used up: beyond what was
// carried before the run (as the refill read it, or as it left it). Such items are in memory no
// more, and a line that says memory is back as it was need not name them.
Totals Explorer::RunsOwnUsed(bool refillLanded) const {
    pantrix::RefillPlan plan;
    pantrix::PlanRefill(snapshot_, !layout_->noStock, plan);
    Totals used;
    for (std::uint32_t i = 0; i < map::kCarriedCount; ++i) {
        const pantrix::ItemValue entry = refillLanded ? plan.carried[i] : snapshot_.carried[i];
        used[entry.id] += entry.count;
    }
    for (const auto& [id, n] : carriedChanges_) {
        used[id] += n;
    }
    for (auto& [id, n] : used) {
        n = n < 0 ? -n : 0;
    }
    used.erase(0);
    return used;
}

// Every item's total as it began plus the game's changes and, once the refill has landed, what it
// planned: what a line that says memory is back as it was claims (less the run's own items the
// game used up).
bool Explorer::BackAsItWas() const {
    Totals off = Count();  // each total less what it should be
    for (const Totals* part : {&start_, &game_changes_}) {
        for (const auto& [id, n] : *part) {
            off[id] -= n;
        }
    }
    bool landed = false;
    for (const std::string& line : testing_loader::Texts()) {
        if (StartsWith(line, "[Pantrix] Pantrix form Set")) {
            landed = true;
            for (const auto& [id, n] : Planned(snapshot_, !layout_->noStock)) {
                off[id] -= n;
            }
        }
    }
    off.erase(0);
    const Totals runsOwn = RunsOwnUsed(landed);
    for (const auto& [id, n] : off) {
        if (n != 0 && !(runsOwn.count(id) && n == runsOwn.at(id))) {
            return false;
        }
    }
    return true;
}

std::string Explorer::Check(const Layout& layout, const Totals& start,
                            const std::vector<std::string>& lines) const {
    Totals expected;  // what the refill and undo that landed, and the lines, say they made
    Totals landed;    // what the refill and undo that landed made
    bool refillLanded = false;
    bool backLine = false;  // a stopped run's line says memory is back as it was
    for (const std::string& line : lines) {
        if (StartsWith(line, "[Pantrix] Pantrix form Set")) {
            refillLanded = true;
            for (const auto& [id, n] : Planned(snapshot_, !layout.noStock)) {
                expected[id] += n;
                landed[id] += n;
            }
        } else if (StartsWith(line, "[Pantrix] Undo: back")) {
            for (const auto& [id, n] : Planned(snapshot_, !layout.noStock)) {
                expected[id] -= n;
                landed[id] -= n;
            }
        } else if (line.find(" stopped, ") != std::string::npos) {
            backLine =
                backLine || line.find(" stopped, memory is back as it was") != std::string::npos;
            for (const auto& [id, n] : Named(line)) {
                expected[id] += n;
            }
        } else if (StartsWith(line, "[Pantrix] Undo refused") && undoStores_ != 0) {
            return "the undo refused after it wrote";
        }
    }
    if (pantrix::TakeBackPending()) {
        return "a take-back still pending";
    }
    // Nothing goes into the save left behind after the title screen, but for a store already
    // under way (checked for the player just before the game moved).
    if (titleAt_ != 0) {
        const std::vector<std::uint8_t> now = RefillBytes(game_);
        std::size_t words = 0;
        for (std::size_t k = 0; k + 8 <= now.size(); k += 8) {
            words += std::equal(now.begin() + k, now.begin() + k + 8, atTitle_.begin() + k) ? 0 : 1;
        }
        if (words > 1) {
            return std::to_string(words) +
                   " words of the save left behind written after the title screen; ";
        }
    }
    const Totals runsOwn = RunsOwnUsed(refillLanded);
    if (refillLanded && !captured_[0]) {
        return "the refill landed without reading";
    }
    std::ostringstream broke;
    if (reloaded_) {
        // Whatever a line names, every entry is as the reload and the game's moves left it.
        expected.clear();
        for (std::size_t k = linesAtReload_; k < lines.size(); ++k) {
            if (lines[k].find(" stopped, memory is back as it was") != std::string::npos &&
                !backAtReload_) {
                broke << "a line says memory is back as it was, but it was not when the save was "
                         "loaded again; ";
            }
        }
        for (const auto& [entry, item] : sinceReload_) {
            if (!(At(entry) == item)) {
                broke << "entry " << std::hex << entry << std::dec << " (" << At(entry).id << ','
                      << At(entry).count << ") after the reload, not (" << item.id << ','
                      << item.count << "); ";
            }
        }
    }
    const Totals now = Count();
    Totals all = start;
    for (const Totals* extra :
         std::initializer_list<const Totals*>{&now, &expected, &game_changes_}) {
        for (const auto& [id, n] : *extra) {
            all[id] += 0;
        }
    }
    // A take-back the title screen ended where it stood names the parts it left changed.
    const bool partsNamed = titleAt_ != 0 && std::any_of(lines.begin(), lines.end(), [](auto& l) {
                                return l.find(" stopped, restore failed: ") != std::string::npos;
                            });
    if (partsNamed) {
        return broke.str();
    }
    const bool exact =
        layout.exact && !reloaded_ && titleAt_ == 0 && !(layout.noStock && pickedUp_);
    for (const auto& [id, unused] : all) {
        if (id == 0) {
            continue;
        }
        auto get = [id = id](const Totals& t) { return t.count(id) ? t.at(id) : 0; };
        const std::int64_t made = get(now) - get(start) - get(game_changes_);
        const bool usedTheRunsOwn = backLine && made - get(expected) == get(runsOwn);
        if (made != get(expected) && !usedTheRunsOwn) {
            broke << "item " << id << ' ' << made << " made, lines say " << get(expected) << "; ";
        }
        // An item the game used more of than there could be is the only one a line may name.
        const std::int64_t target = get(start) + get(landed) + get(game_changes_);
        if (exact && target >= 0 && get(now) != target) {
            broke << "item " << id << " ends at " << get(now) << ", not exactly " << target << "; ";
        }
    }
    for (const Item& item : game_.AllCarried()) {
        if (!ValidEntry(item)) {
            broke << "carried entry (" << item.id << ',' << item.count << "); ";
        }
    }
    for (const Item& item : game_.AllStorage()) {
        if (!ValidEntry(item)) {
            broke << "storage entry (" << item.id << ',' << item.count << "); ";
        }
    }
    return broke.str();
}

std::string Explorer::Run(const Layout& layout, const std::vector<ScheduledMove>& moves) {
    Arrange(layout);
    moves_ = &moves;
    accesses_ = 0;
    writableAgainAt_ = 0;
    firstPass_ = 0;
    lastStored_ = 0;
    undoStores_ = 0;
    lastRefillStore_ = 0;
    game_changes_.clear();
    carriedChanges_.clear();
    captured_[0] = captured_[1] = captured_[2] = false;
    pickedUp_ = false;
    reloaded_ = false;
    sinceReload_.clear();
    backAtReload_ = false;
    linesAtReload_ = 0;
    layout_ = &layout;
    titleAt_ = 0;
    moving_ = game_.Slot();
    const Totals start = Count();
    start_ = start;
    for (const auto& [id, n] : start) {
        game_changes_[id] = 0;
    }
    game_.Image().beforeAccess = [this](Access access, Address address) {
        OnAccess(access, address);
    };

    // As the main loop runs them: each through the test of the save in play.
    phase_ = Phase::Refill;
    pantrix::RefillInPlay();
    Passes(Phase::Passes, 3);
    std::vector<std::string> lines = testing_loader::Texts();
    if (!lines.empty() && StartsWith(lines.front(), "[Pantrix] Pantrix form Set")) {
        phase_ = Phase::Undo;
        pantrix::UndoInPlay();
        Passes(Phase::Passes, 3);
    }
    // The game leaves the save writable in the end, and makes no more moves.
    game_.Image().beforeAccess = nullptr;
    game_.Image().SetWritable(sim_game::kSaveData, true);
    Passes(Phase::Done, 3);
    game_.SetPlayerObject(sim_game::kPlayerObject);
    lines = testing_loader::Texts();

    std::string broke = Check(layout, start, lines);
    if (!broke.empty()) {
        broke = std::string(layout.name) + ": " + Describe(moves) + "-> " + broke + "lines:";
        for (const std::string& line : lines) {
            broke += " | " + line;
        }
    }
    return broke;
}

class Interleavings : public ScheduleTest {};

// One move of every kind at every access of the refill and of the undo that follows it.
TEST_F(Interleavings, EveryScheduleOfOneGameMoveKeepsEveryItem) {
    Explorer explorer(game_);
    for (const Layout& layout : Layouts()) {
        Note(explorer.Run(layout, {}));
        const std::size_t accesses = explorer.Accesses();
        for (std::size_t at = 1; at <= accesses; ++at) {
            for (int move = 0; move < kMoveCount; ++move) {
                for (const Target target : TargetsOf(static_cast<Move>(move))) {
                    Note(explorer.Run(layout, {{at, static_cast<Move>(move), target}}));
                }
            }
        }
    }
    Summarise();
}

// The refill cut off at its last store (a trailing block word), and the player using one of every
// carried item before the take-back reaches them: for the largest refill, 40 carried entries
// changing item, every entry's leftover is kept and settled.
TEST_F(Interleavings, EveryCarriedEntryChangedWhenTheLastStoreIsCutOff) {
    Explorer explorer(game_);
    for (const Layout& layout : Layouts()) {
        explorer.Run(layout, {});
        const std::size_t last = explorer.LastRefillStore();
        Note(explorer.Run(layout, {{last, Move::TailWord, Target::ThisAccess},
                                   {last, Move::UseEveryCarried, Target::ThisAccess}}));
        EXPECT_THAT(testing_loader::Texts(),
                    testing::ElementsAre(testing::HasSubstr("changed by the game during the "
                                                            "refill, refill stopped")))
            << layout.name;
    }
    Summarise();
}

// The refill cut off at its last store, taken back at once or (the save read-only until the refill
// has ended) on the passes after it: one move of every kind at every access of the take-back.
// And with the player using one of every carried item at the cut, so that the take-back repairs
// entries and settles leftovers: the save loaded again at every access of it.
TEST_F(Interleavings, EveryScheduleOfOneGameMoveDuringATakeBackKeepsEveryItem) {
    Explorer explorer(game_);
    for (const Layout& layout : Layouts()) {
        explorer.Run(layout, {});
        const std::size_t last = explorer.LastRefillStore();
        const ScheduledMove cut{last, Move::TailWord, Target::ThisAccess};
        const ScheduledMove locked{last, Move::UnwritableLong, Target::ThisAccess};
        const ScheduledMove used{last, Move::UseEveryCarried, Target::ThisAccess};
        struct Base {
            std::vector<ScheduledMove> moves;
            bool pending;  // the take-back starts only on the first pass
            std::vector<Move> then;
        };
        std::vector<Move> every;
        for (int move = 0; move < kMoveCount; ++move) {
            every.push_back(static_cast<Move>(move));
        }
        for (const Base& base : {Base{{cut}, false, every}, Base{{cut, locked}, true, every},
                                 Base{{cut, used}, false, {Move::Reload}}}) {
            Note(explorer.Run(layout, base.moves));
            // Before the first pass a pending take-back only fails to write, try after try.
            const std::size_t from = base.pending ? explorer.FirstPass() : last + 1;
            const std::size_t accesses = explorer.Accesses();
            for (std::size_t at = from; at <= accesses; ++at) {
                // The game changing the entry the take-back is about to put back.
                for (const Move move : base.then) {
                    std::vector<ScheduledMove> moves = base.moves;
                    moves.push_back({at, move, Target::ThisAccess});
                    Note(explorer.Run(layout, moves));
                }
            }
        }
    }
    Summarise();
}

// Several moves at random accesses, the take-back's and the pending passes' included.
TEST_F(Interleavings, RandomSchedulesOfSeveralGameMovesKeepEveryItem) {
    Explorer explorer(game_);
    const std::vector<Layout> layouts = Layouts();
    std::vector<std::size_t> accesses;
    for (const Layout& layout : layouts) {
        explorer.Run(layout, {});
        accesses.push_back(explorer.Accesses());
    }
    std::mt19937 random(0x5EED);
    for (int n = 0; n < 3000; ++n) {
        const std::size_t which = random() % layouts.size();
        std::vector<ScheduledMove> moves(2 + random() % 3);
        for (ScheduledMove& m : moves) {
            m.at = 1 + random() % (accesses[which] + accesses[which] / 2);
            m.move = static_cast<Move>(random() % kMoveCount);
            m.target = random() % 2 == 0 ? Target::ThisAccess : Target::LastStored;
        }
        Note(explorer.Run(layouts[which], moves));
    }
    Summarise();
}

}  // namespace
