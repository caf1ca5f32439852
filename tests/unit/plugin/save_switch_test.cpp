// The worker over a simulated game with three different saves, on the virtual clock: a refill, a
// command, an undo and a pending take-back go to the save whose activity counter advances, and
// never write into another one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "config/key_chord.h"
#include "config/last_setout.h"
#include "config/settings.h"
#include "game/memory_map.h"
#include "host/play/slot_follow.h"
#include "host/restore/take_back.h"
#include "host/restore/undo.h"
#include "host/save/host_addresses.h"
#include "link/console_link.h"
#include "plugin/worker.h"
#include "recording_loader.h"
#include "sim_game.h"
#include "virtual_os.h"
#include "virtual_socket.h"
#include "watched_memory.h"

namespace {

using namespace std::chrono_literals;
using pantrix::Address;
using sim_game::Item;
using sim_game::SimGame;
namespace map = pantrix::host_map;

constexpr std::int32_t kRefillKey = 35;
constexpr std::int32_t kDefaultKey = 36;
constexpr std::int32_t kUndoKey = 8;
constexpr std::int32_t kLeftCtrl = 162;
constexpr std::int32_t kF1 = 0x70;
constexpr std::uint32_t kLoadingStage = 50;  // not a playable stage

// One thing the player does. Play: the listed slots' counters advance at every sleep for `ms`.
struct Step {
    enum Kind {
        Play,
        Key,
        HoldKey,
        DefaultKey,
        Command,
        UndoKey,
        BlockSlot0,
        UnblockSlot0,
        SwitchTo,
        Stage,
        NoPlayer,
        LeaveFor,
        PlayerBack,
        Chord,
        Gate
    } kind;
    // The helpers below fill these fields by position, so a new field belongs at the end. The
    // defaults let a step such as kKey name its kind alone.
    std::set<std::uint32_t> slots = {};
    int ms = 0;
    std::string text = {};  // the command
    std::uint32_t stage = 0;
};

Step Play(std::set<std::uint32_t> slots, int ms) {
    return {Step::Play, std::move(slots), ms};
}
const Step kKey{Step::Key};
// The refill key held down for `ms`, the counters going on as before.
Step HoldKey(int ms) {
    return {Step::HoldKey, {}, ms};
}
const Step kHome{Step::DefaultKey};
const Step kUndo{Step::UndoKey};
// Back at the title screen: no player object.
const Step kTitleScreen{Step::NoPlayer};
// The title screen, from which the player will load save `slot`: no other save may change from
// now on.
Step LeaveFor(std::uint32_t slot) {
    return {Step::LeaveFor, {slot}};
}
// A save loaded: the player object back.
const Step kPlayerBack{Step::PlayerBack};
// Ctrl+F1, bound to setout 3.
const Step kChord{Step::Chord};
// Another write's test before it (a camp mark, a setout change), named `run` in its line.
Step Gate(std::string run) {
    return {Step::Gate, {}, 0, std::move(run)};
}
// From the third write on, no write into save 0 succeeds.
const Step kBlockSlot0{Step::BlockSlot0};
const Step kUnblockSlot0{Step::UnblockSlot0};
// The player loads save `slot`: its counter moves on once before the next pass. From then on no
// other save may change.
Step SwitchTo(std::uint32_t slot) {
    return {Step::SwitchTo, {slot}};
}
Step Command(std::string text) {
    return {Step::Command, {}, 0, std::move(text)};
}
Step StageNow(std::uint32_t stage) {
    return {Step::Stage, {}, 0, {}, stage};
}

std::string Loaded(std::uint32_t slot) {
    return "[Pantrix] Loaded Save Slot " + std::to_string(slot);
}
std::string NotPlaying(const char* run) {
    return std::string("[Pantrix] Player not in a playable stage, ") + run + " skipped";
}
std::string NotKnown(const char* run) {
    return std::string("[Pantrix] Save in play not known yet, ") + run + " skipped";
}
std::string Refilled(std::uint32_t slot, int setout = 5) {
    return "[Pantrix] Pantrix form Set" + std::to_string(setout) + " [Save" + std::to_string(slot) +
           " Set" + std::to_string(setout) + "]";
}

struct SwitchCase {
    // The name becomes both the test's name and part of its folder's name, so it must be unique
    // and hold only letters, digits and underscores.
    const char* name;
    std::vector<Step> steps;
    // Compared at the end of the case only: a refill that was undone again leaves its save out of
    // this set, as in undo_back_on_the_save_it_was_made_on.
    std::set<std::uint32_t> written;   // the slot records that differ afterwards
    std::set<std::uint32_t> refilled;  // and, among them, those carrying their setout 5 or 3
    std::vector<std::string> lines;
};

void PrintTo(const SwitchCase& c, std::ostream* out) {
    *out << c.name;
}

class SaveSwitch : public testing::TestWithParam<SwitchCase> {
  protected:
    void SetUp() override {
        // One folder per case: ctest runs the cases side by side.
        folder_ = std::filesystem::temp_directory_path() /
                  (std::string("pantrix_save_switch_") + GetParam().name);
        std::filesystem::create_directories(folder_ / "nativePC" / "plugins");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);

        testing_loader::Reset();
        virtual_os::Reset();
        virtual_socket::Reset();
        pantrix::g_settings = pantrix::Settings();
        pantrix::g_settings.LimitRange = false;
        pantrix::g_settings.KeyPantrixUndo = kUndoKey;
        pantrix::g_settings.SetoutKeys = {
            {pantrix::KeyChord{pantrix::kCtrl, kF1, "Ctrl+F1"}, 3, "Ctrl+F1"}};
        pantrix::g_settings.DefaultSetout = 5;
        pantrix::g_currentSetout = 5;
        pantrix::g_consoleLink = pantrix::ConsoleLink();
        pantrix::ResetTakeBack();
        pantrix::ForgetUndo();
        pantrix::ResetSaveInPlay();

        for (std::uint32_t slot = 0; slot < 3; ++slot) {
            FillSave(slot);
        }
        game_.Install(0);  // start-up found save 0
        pantrix::UseMemory(watched_);
        watched_.failWrite = [this](std::size_t number, Address address) {
            return blockFrom_ != 0 && number >= blockFrom_ && address >= SimGame::SlotRecord(0) &&
                   address < SimGame::SlotRecord(1);
        };
        virtual_os::OnSleep([this](std::chrono::milliseconds) {
            for (const std::uint32_t slot : advancing_) {
                game_.SetCounter(slot, game_.Image().PeekU32(SimGame::CounterAddress(slot)) + 1);
            }
        });
        pantrix::g_consoleLink.connected = pantrix::ConnectConsole();
        testing_loader::ClearLines();
        for (std::uint32_t slot = 0; slot < 3; ++slot) {
            before_.push_back(Record(slot));
        }
    }

    // The sleep callback and the memory in use both point into this fixture, so they are detached
    // before it is destroyed. The directory is left before it is removed, since Windows refuses to
    // delete a current directory.
    void TearDown() override {
        virtual_os::Reset();
        pantrix::UseMemory(pantrix::DefaultMemory());
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    // Each save its own setouts, carried items and storage, so that the wrong save cannot pass.
    void FillSave(std::uint32_t slot) {
        // The setters for setouts, carried items and storage take no slot and act on the installed
        // save, so Install comes first.
        game_.Install(slot);
        for (const std::uint32_t n : {3u, 5u}) {
            game_.SetSetoutName(n, "Save" + std::to_string(slot) + " Set" + std::to_string(n));
            for (std::uint32_t i = 0; i < 4; ++i) {
                // Item 2 of Set5 in save 1 is number 100 * 2 + 10 * 5 + 2 = 252, three pieces. The
                // amounts 1 + 2 + 3 + 4 give the "4 entries, 10 items" that the list command
                // reports.
                game_.SetSetoutItem(n, i, {100 * (slot + 1) + 10 * n + i, static_cast<int>(i + 1)});
            }
        }
        for (std::uint32_t i = 0; i < 6; ++i) {
            game_.SetCarried(i, {7000 + 100 * slot + i, static_cast<int>(slot + 2)});
            // Entries 0 to 3 stock the items of Set5 (save 0: 150 to 153), and 4 and 5 hold items
            // no setout asks for. The next loop stocks Set3 (save 0: 130 to 133).
            game_.SetStorage(i, {100 * (slot + 1) + 50 + i, 90});
        }
        for (std::uint32_t j = 0; j < 4; ++j) {
            game_.SetStorage(10 + j, {100 * (slot + 1) + 30 + j, 40});
        }
        for (std::uint32_t j = 0; j < 6; ++j) {  // the carried items go back to their entries
            game_.SetStorage(20 + j, {7000 + 100 * slot + j, 5});
        }
        // The saves start at 0, 1000 and 2000. Save 0 is the one played first although its counter
        // is the lowest, so picking the highest value instead of the advancing one fails the
        // cases.
        game_.SetCounter(slot, 1000 * slot);
    }

    // The slot record without its activity counter, which the game moves on.
    std::vector<std::uint8_t> Record(std::uint32_t slot) {
        std::vector<std::uint8_t> bytes =
            game_.Image().PeekBytes(SimGame::SlotRecord(slot), map::kSlotStride);
        // Without this, every save that was merely played would count as written.
        std::fill_n(bytes.begin() + map::kSlotCounter, 4, 0);
        return bytes;
    }

    // The slot's carried items are its own setout's (the one the current setout number names).
    bool CarriesItsSetout(std::uint32_t slot) {
        // Read when called, so after "pantrix set 3" the check expects the items of Set3.
        const auto setout = static_cast<std::uint32_t>(pantrix::g_currentSetout);
        for (std::uint32_t i = 0; i < 40; ++i) {
            const Address entry =
                SimGame::SlotRecord(slot) + map::kCarriedItems + i * sizeof(map::ItemEntry);
            // The 36 entries after the first four must be empty, so a leftover carried item fails
            // the check too. Amounts are not compared. Save 0 with Set3 expects 130, 131, 132, 133
            // and then zeros.
            const std::uint32_t expected = i < 4 ? 100 * (slot + 1) + 10 * setout + i : 0;
            if (game_.Image().PeekU32(entry) != expected) {
                return false;
            }
        }
        return true;
    }

    void Run(const Step& step) {
        switch (step.kind) {
            case Step::Play: {
                advancing_ = step.slots;
                PlayFor(step.ms);
                return;
            }
            case Step::HoldKey:
                virtual_os::SetKeyState(kRefillKey, 0x8000);
                PlayFor(step.ms);
                virtual_os::SetKeyState(kRefillKey, 0);
                return;
            case Step::Key:
                virtual_os::QueueKeyStates(kRefillKey, {0x8000});
                break;
            case Step::DefaultKey:
                virtual_os::QueueKeyStates(kDefaultKey, {0x8000});
                break;
            case Step::UndoKey:
                virtual_os::QueueKeyStates(kUndoKey, {0x8000});
                break;
            case Step::Command:
                virtual_socket::Arrive(virtual_os::Elapsed() + 1ms, step.text);
                break;
            case Step::BlockSlot0:
                blockFrom_ = watched_.Writes().size() + 3;
                return;
            case Step::UnblockSlot0:
                blockFrom_ = 0;
                return;
            case Step::SwitchTo: {
                const std::uint32_t slot = *step.slots.begin();
                for (std::uint32_t other = 0; other < 3; ++other) {
                    atSwitch_[other] = other == slot ? std::nullopt : std::optional(Record(other));
                }
                game_.SetCounter(slot, game_.Image().PeekU32(SimGame::CounterAddress(slot)) + 1);
                return;
            }
            case Step::Stage:
                game_.SetStage(step.stage);
                return;
            case Step::NoPlayer:
                game_.SetPlayerObject(0);
                return;
            case Step::LeaveFor: {
                const std::uint32_t slot = *step.slots.begin();
                for (std::uint32_t other = 0; other < 3; ++other) {
                    atSwitch_[other] = other == slot ? std::nullopt : std::optional(Record(other));
                }
                game_.SetPlayerObject(0);
                return;
            }
            case Step::PlayerBack:
                game_.SetPlayerObject(sim_game::kPlayerObject);
                return;
            case Step::Chord:
                virtual_os::QueueKeyStates(kLeftCtrl, {0x8000});
                virtual_os::QueueKeyStates(kF1, {0x8000});
                break;
            case Step::Gate:
                pantrix::ReadyToWriteInPlay(step.text);  // its line says what it answered
                return;
        }
        pantrix::WorkerPass();
    }

    void PlayFor(int ms) {
        const auto end = virtual_os::Elapsed() + std::chrono::milliseconds(ms);
        while (virtual_os::Elapsed() < end) {
            pantrix::WorkerPass();
        }
    }

    std::filesystem::path folder_;
    std::filesystem::path previous_;
    SimGame game_;
    sim_game::WatchedMemory watched_{game_.Image()};
    std::size_t blockFrom_ = 0;  // the number of the first write into save 0 that fails
    std::set<std::uint32_t> advancing_;
    std::vector<std::vector<std::uint8_t>> before_;
    std::optional<std::vector<std::uint8_t>> atSwitch_[3];  // the saves left at a SwitchTo
};

TEST_P(SaveSwitch, WritesOnlyTheSaveBeingPlayed) {
    const SwitchCase& c = GetParam();
    for (const Step& step : c.steps) {
        Run(step);
    }

    EXPECT_THAT(testing_loader::Texts(), testing::ElementsAreArray(c.lines));
    for (std::uint32_t slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE("save " + std::to_string(slot));
        EXPECT_EQ(Record(slot) != before_[slot], c.written.count(slot) == 1);
        EXPECT_EQ(CarriesItsSetout(slot), c.refilled.count(slot) == 1);
        if (atSwitch_[slot]) {
            EXPECT_EQ(Record(slot), *atSwitch_[slot]) << "changed after the switch";
        }
    }
}

// It is expected ahead of the Loaded line: the setout number changes first, and the refill then
// finds the save in play.
const std::string kChangeTo3 = "[Pantrix] [Console] change setout to 3";

INSTANTIATE_TEST_SUITE_P(
    Worker, SaveSwitch,
    testing::Values(
        SwitchCase{"no_switch",
                   {Play({0}, 3000), kKey, Play({0}, 500), kKey},
                   {0},
                   {0},
                   {Refilled(0), Refilled(0)}},
        SwitchCase{"switch_to_1_then_key_twice_one_slot_line",
                   {Play({0}, 1000), Play({1}, 3000), kKey, Play({1}, 500), kKey},
                   {1},
                   {1},
                   {Loaded(1), Refilled(1), Refilled(1)}},
        SwitchCase{"switch_to_2_then_key",
                   {Play({0}, 1000), Play({2}, 3000), kKey},
                   {2},
                   {2},
                   {Loaded(2), Refilled(2)}},
        SwitchCase{"switch_to_1_then_command",
                   {Play({0}, 1000), Play({1}, 3000), Command("pantrix set 3")},
                   {1},
                   {1},
                   {Loaded(1), kChangeTo3, Refilled(1, 3)}},
        SwitchCase{"switch_to_2_then_command",
                   {Play({0}, 1000), Play({2}, 3000), Command("pantrix set 3")},
                   {2},
                   {2},
                   {Loaded(2), kChangeTo3, Refilled(2, 3)}},
        SwitchCase{"switch_to_1_and_back_to_0",
                   {Play({0}, 1000), Play({1}, 3000), kKey, Play({0}, 3000), kKey},
                   {0, 1},
                   {0, 1},
                   {Loaded(1), Refilled(1), Loaded(0), Refilled(0)}},
        SwitchCase{"slots_1_and_2_advancing_lowest_wins",
                   {Play({0}, 1000), Play({1, 2}, 3000), kKey},
                   {1},
                   {1},
                   {Loaded(1), Refilled(1)}},
        SwitchCase{"cached_slot_still_advancing_beside_a_lower_one",
                   {Play({2}, 3000), kKey, Play({0, 2}, 3000), kKey},
                   {2},
                   {2},
                   {Loaded(2), Refilled(2), Refilled(2)}},
        // The save in play is the one whose counter advanced last, however long ago.
        SwitchCase{"pause_after_a_short_play_on_another_save",
                   {Play({0}, 1000), Play({1}, 500), Play({}, 3000), kKey},
                   {1},
                   {1},
                   {Loaded(1), Refilled(1)}},
        SwitchCase{"pause_of_3_s_after_the_switch",
                   {Play({0}, 3000), Play({2}, 4000), Play({}, 3000), kKey},
                   {2},
                   {2},
                   {Loaded(2), Refilled(2)}},
        SwitchCase{"end_1_s_after_the_switch",
                   {Play({0}, 3000), Play({1}, 1000), kKey},
                   {1},
                   {1},
                   {Loaded(1), Refilled(1)}},
        SwitchCase{"no_slot_advanced_since_start_up_cached_slot_used",
                   {Play({}, 3000), kKey},
                   {0},
                   {0},
                   {Refilled(0)}},
        // Every way to write checks for a player in a playable stage first, switch or not.
        SwitchCase{
            "title_screen_writes_nothing",
            {Play({0}, 1000), kKey, kTitleScreen, Play({}, 3000), kKey, kHome,
             Command("pantrix set 5"), kUndo},
            {0},
            {0},
            {Refilled(0), NotKnown("refill"), NotKnown("refill"),
             "[Pantrix] [Console] change setout to 5", NotKnown("refill"), NotKnown("undo")}},
        SwitchCase{"switch_while_a_take_back_is_pending_drops_it",
                   {Play({0}, 1000), kBlockSlot0, kKey, Play({1}, 3000), kKey},
                   {0, 1},
                   {1},
                   {"[Pantrix] Storage could not be written, refill stopped, restore failed: "
                    "storage left changed",
                    Loaded(1), Refilled(1)}},
        // Save 0 can be written again just as the player loads save 1 (the game at a menu
        // before, no counter moving): the take-back ends with the switch, without a last try.
        SwitchCase{"save_left_writable_again_at_the_switch_keeps_what_the_take_back_left",
                   {Play({0}, 1000), kBlockSlot0, kKey, Play({}, 500), kUnblockSlot0, SwitchTo(1),
                    Play({1}, 3000), kKey},
                   {0, 1},
                   {1},
                   {"[Pantrix] Storage could not be written, refill stopped, restore failed: "
                    "storage left changed",
                    Loaded(1), Refilled(1)}},
        SwitchCase{"take_back_finished_on_the_old_save_before_the_switch",
                   {Play({0}, 1000), kBlockSlot0, kKey, Play({0}, 1000), kUnblockSlot0,
                    Play({0}, 500), Play({1}, 3000), kKey},
                   {1},
                   {1},
                   {"[Pantrix] Storage could not be written, refill stopped, memory is back as it "
                    "was",
                    Loaded(1), Refilled(1)}},
        SwitchCase{"switch_to_2_then_list_reads_save_2",
                   {Play({0}, 1000), Play({2}, 3000), Command("pantrix list")},
                   {},
                   {},
                   {Loaded(2), "[Pantrix] Set3 [Save2 Set3] 4 entries, 10 items",
                    "[Pantrix] Set5 [Save2 Set5] 4 entries, 10 items (current)",
                    "[Pantrix] 2 setouts, current Set5"}},
        SwitchCase{"undo_after_a_switch",
                   {Play({0}, 1000), kKey, Play({1}, 3000), kUndo},
                   {0},
                   {0},
                   {Refilled(0), Loaded(1), "[Pantrix] Nothing to undo"}},
        // A refill that finds nothing to change leaves the one before it to undo.
        SwitchCase{"undo_after_the_refill_key_held_600_ms",
                   {Play({0}, 1000), kKey, HoldKey(600), kUndo},
                   {},
                   {},
                   {Refilled(0), Refilled(0), Refilled(0), Refilled(0),
                    "[Pantrix] Undo: back to before the refill from Set5 [Save0 Set5]"}},
        SwitchCase{"undo_after_the_same_set_twice",
                   {Play({0}, 1000), Command("pantrix set 5"), Command("pantrix set 5"),
                    Command("pantrix undo")},
                   {},
                   {},
                   {"[Pantrix] [Console] change setout to 5", Refilled(0),
                    "[Pantrix] [Console] change setout to 5", Refilled(0),
                    "[Pantrix] Undo: back to before the refill from Set5 [Save0 Set5]"}},
        SwitchCase{"undo_back_on_the_save_it_was_made_on",
                   {Play({0}, 1000), kKey, Play({1}, 3000), Play({0}, 3000), kUndo},
                   {},
                   {},
                   {Refilled(0), Loaded(1), Loaded(0),
                    "[Pantrix] Undo: back to before the refill from Set5 [Save0 Set5]"}},
        SwitchCase{"undo_on_another_save_keeps_the_refill_for_its_own",
                   {Play({0}, 1000), kKey, Play({1}, 3000), kUndo, Play({0}, 3000), kUndo},
                   {},
                   {},
                   {Refilled(0), Loaded(1), "[Pantrix] Nothing to undo", Loaded(0),
                    "[Pantrix] Undo: back to before the refill from Set5 [Save0 Set5]"}},
        // From the title screen on, the save in play is known again only once a counter is seen
        // moving with the player back. The player back first, save 1's counter 300 ms later:
        // every way to write waits for it, and none touches save 0 again.
        SwitchCase{
            "title_then_save_1_player_back_first_counter_late",
            {Play({0}, 1000), kKey, LeaveFor(1), Play({}, 6000), kPlayerBack, Play({}, 300), kKey,
             kHome, Command("pantrix set 3"), kChord, kUndo, Gate("camp"), Play({1}, 1000), kKey},
            {0, 1},
            {1},
            {Refilled(0), NotKnown("refill"), NotKnown("refill"), kChangeTo3, NotKnown("refill"),
             "[Pantrix] [Keys] Ctrl+F1: change setout to 3", NotKnown("refill"), NotKnown("undo"),
             NotKnown("camp"), Loaded(1), Refilled(1, 3)}},
        // The reverse: save 2's counter moves while the player object is still away, which says
        // nothing; once the player is back it is seen moving.
        SwitchCase{"title_then_save_2_counter_first_player_back_later",
                   {Play({0}, 1000), LeaveFor(2), Play({}, 3000), Play({2}, 1000), kKey,
                    kPlayerBack, kKey, Play({2}, 500), kKey},
                   {2},
                   {2},
                   {NotKnown("refill"), NotKnown("refill"), Loaded(2), Refilled(2)}},
        SwitchCase{"title_then_the_same_save_again",
                   {Play({0}, 1000), LeaveFor(0), Play({}, 6000), kPlayerBack, kKey,
                    Play({0}, 1000), kKey},
                   {0},
                   {0},
                   {NotKnown("refill"), Loaded(0), Refilled(0)}},
        SwitchCase{"undo_after_the_title_on_the_same_save",
                   {Play({0}, 1000), kKey, LeaveFor(0), Play({}, 6000), kPlayerBack, kUndo,
                    Play({0}, 1000), kUndo},
                   {},
                   {},
                   {Refilled(0), NotKnown("undo"), Loaded(0),
                    "[Pantrix] Undo: back to before the refill from Set5 [Save0 Set5]"}},
        // The player leaves for the title screen: a pending take-back ends there with its line,
        // and save 0 is not written again, even once it can be.
        SwitchCase{"a_take_back_pending_at_the_title_screen_ends_there",
                   {Play({0}, 1000), kBlockSlot0, kKey, LeaveFor(1), Play({}, 3000), kUnblockSlot0,
                    kPlayerBack, Play({1}, 1000), kKey},
                   {0, 1},
                   {1},
                   {"[Pantrix] Storage could not be written, refill stopped, restore failed: "
                    "storage left changed",
                    Loaded(1), Refilled(1)}},
        SwitchCase{"player_not_in_a_playable_stage_on_the_new_save",
                   {Play({0}, 1000), StageNow(kLoadingStage), Play({1}, 3000), kKey, kKey},
                   {},
                   {},
                   {Loaded(1), NotPlaying("refill"), NotPlaying("refill")}}),
    [](const testing::TestParamInfo<SwitchCase>& test) { return std::string(test.param.name); });

}  // namespace
