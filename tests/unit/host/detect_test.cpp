/*
 * Runs DetectSaveSlot on a simulated game image with a virtual clock. The save counters get their
 * first values before the call and their second ones from the sleep callback, so the detection
 * sees them change during its wait without real time passing. The return value, the reported line
 * and the addresses left in g_hostAddresses are then checked. Finding a slot and being ready are
 * separate results: a slot can be reported and its addresses set while the call returns false.
 * Reported lines, clock and addresses are global, so each test resets them first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/memory_map.h"
#include "host/save/detect.h"
#include "host/save/host_addresses.h"
#include "recording_loader.h"
#include "sim_game.h"
#include "virtual_os.h"

namespace {

using pantrix::g_hostAddresses;
using sim_game::SimGame;
using testing::ElementsAre;
namespace map = pantrix::host_map;

// The pointer set to zero before the call. Without the save data link no slot is found; with one
// of the player links broken the slot is still found, but the answer is not ready.
enum class Broken { Nothing, SaveDataLink, PlayerHolderLink, PlayerObjectLink, StageRecordLink };

struct DetectCase {
    const char* name;
    std::array<std::uint32_t, 3> before;
    std::array<std::uint32_t, 3> after;  // set during the 2000 ms wait
    std::uint32_t stage;
    Broken broken;
    std::optional<std::uint32_t> slot;  // the slot line's number, if a slot advances
    // What DetectSaveSlot returns. It is false in each case without a slot, but a slot alone does
    // not make it true.
    bool ready;
};

void PrintTo(const DetectCase& c, std::ostream* out) {
    *out << c.name;
}

class Detect : public testing::TestWithParam<DetectCase> {
  protected:
    void SetUp() override {
        testing_loader::Reset();
        virtual_os::Reset();
        // Cleared before each case, since a case without a slot expects Setouts to be still 0.
        g_hostAddresses = pantrix::HostAddresses();
        g_hostAddresses.ModuleBase = sim_game::kModuleBase;
        pantrix::UseMemory(game_.Image());
    }
    // Drops the sleep callback, which holds this fixture's pointer and would dangle once the
    // fixture is gone.
    void TearDown() override { virtual_os::Reset(); }

    SimGame game_;
};

TEST_P(Detect, FindsTheAdvancingSlotAndTestsThePlayer) {
    const DetectCase& c = GetParam();
    for (std::uint32_t slot = 0; slot < 3; ++slot) {
        game_.SetCounter(slot, c.before[slot]);
    }
    game_.SetStage(c.stage);
    auto& image = game_.Image();
    switch (c.broken) {
        case Broken::Nothing:
            break;
        case Broken::SaveDataLink:
            image.PokePointer(sim_game::kSaveHolder + map::kSaveDataPointer, 0);
            break;
        case Broken::PlayerHolderLink:
            image.PokePointer(sim_game::kModuleBase + map::kPlayerAnchor, 0);
            break;
        case Broken::PlayerObjectLink:
            game_.SetPlayerObject(0);
            break;
        case Broken::StageRecordLink:
            image.PokePointer(sim_game::kPlayerObject + map::kStageRecordPointer, 0);
            break;
    }
    // All three counters change together inside the wait, so the readings before and after it
    // differ exactly as the case says.
    virtual_os::OnSleep([this, &c](std::chrono::milliseconds) {
        for (std::uint32_t slot = 0; slot < 3; ++slot) {
            game_.SetCounter(slot, c.after[slot]);
        }
    });

    EXPECT_EQ(pantrix::DetectSaveSlot(), c.ready);

    // The full wait passes in each case, even when the save data link is broken or a counter has
    // moved.
    EXPECT_EQ(virtual_os::Elapsed(), std::chrono::milliseconds(2000));
    if (c.slot) {
        EXPECT_THAT(testing_loader::Texts(),
                    ElementsAre("[Pantrix] Loaded Save Slot " + std::to_string(*c.slot)));
        const pantrix::Address record = SimGame::SlotRecord(*c.slot);
        EXPECT_EQ(g_hostAddresses.SaveSlot, *c.slot);
        EXPECT_EQ(g_hostAddresses.CarriedItems, record + 0x38080);
        EXPECT_EQ(g_hostAddresses.Storage, record + 0x38A10);
        EXPECT_EQ(g_hostAddresses.Setouts, record + 0x738);
        EXPECT_EQ(g_hostAddresses.LiveTail, record + 0xF45B8);
    } else {
        // An empty ElementsAre means that no line at all was reported.
        EXPECT_THAT(testing_loader::Texts(), ElementsAre());
        EXPECT_EQ(g_hostAddresses.Setouts, 0u);
    }
    EXPECT_EQ(g_hostAddresses.ModuleBase, sim_game::kModuleBase);
}

// Above zero, so that a counter can also go down, as from 7 to 6.
constexpr std::array<std::uint32_t, 3> kStill{7, 7, 7};

// A counter has advanced if the 32-bit difference, read as signed, is above zero. From 0xFFFFFFFF
// to 1 is +2 and marks slot 0; from 0 to 0x80000000 is the lowest negative value and marks none.
// When several advance, the lowest slot wins. Stages 100 to 900 count as ready, both ends
// included.
INSTANTIATE_TEST_SUITE_P(
    Cases, Detect,
    testing::Values(
        DetectCase{"NoCounterMoves", kStill, kStill, 100, Broken::Nothing, std::nullopt, false},
        DetectCase{"Slot0Moves", {0, 0, 0}, {1, 0, 0}, 100, Broken::Nothing, 0, true},
        DetectCase{"Slots1And2MoveLowestWins", {0, 0, 0}, {0, 5, 1}, 250, Broken::Nothing, 1, true},
        DetectCase{"CounterGoingDownNeverMarks",
                   kStill,
                   {6, 7, 7},
                   100,
                   Broken::Nothing,
                   std::nullopt,
                   false},
        DetectCase{"DownThenALaterSlotUp", kStill, {6, 7, 8}, 100, Broken::Nothing, 2, true},
        DetectCase{
            "WrapPastMaximumMarks", {0xFFFFFFFF, 3, 3}, {1, 3, 3}, 100, Broken::Nothing, 0, true},
        DetectCase{"HalfTheRangeAwayReadsAsNegative",
                   {0, 0, 0},
                   {0x80000000u, 0, 0},
                   100,
                   Broken::Nothing,
                   std::nullopt,
                   false},
        DetectCase{
            "ReadinessWordZero", {0, 0, 0}, {0, 1, 0}, 100, Broken::PlayerObjectLink, 1, false},
        DetectCase{"Stage99", {0, 0, 0}, {0, 0, 1}, 99, Broken::Nothing, 2, false},
        DetectCase{"Stage100", {0, 0, 0}, {0, 0, 1}, 100, Broken::Nothing, 2, true},
        DetectCase{"Stage900", {0, 0, 0}, {0, 0, 1}, 900, Broken::Nothing, 2, true},
        DetectCase{"Stage901", {0, 0, 0}, {0, 0, 1}, 901, Broken::Nothing, 2, false},
        DetectCase{"Stage0", {0, 0, 0}, {0, 0, 1}, 0, Broken::Nothing, 2, false},
        DetectCase{
            "NoSaveDataYet", {0, 0, 0}, {0, 1, 0}, 100, Broken::SaveDataLink, std::nullopt, false},
        DetectCase{
            "NullPlayerHolder", {0, 0, 0}, {0, 1, 0}, 100, Broken::PlayerHolderLink, 1, false},
        DetectCase{
            "NullStageRecord", {0, 0, 0}, {0, 1, 0}, 100, Broken::StageRecordLink, 1, false}));

TEST(DetectPlayerObject, PointerWithZeroLowHalfCountsAsNotReady) {
    // The readiness word is the low half of the PlayerObject pointer, read as the host leaves it.
    testing_loader::Reset();
    virtual_os::Reset();
    SimGame game;
    g_hostAddresses = pantrix::HostAddresses();
    g_hostAddresses.ModuleBase = sim_game::kModuleBase;
    pantrix::UseMemory(game.Image());
    // Not a null pointer, yet its low 32 bits are zero.
    constexpr pantrix::Address object = 0x1D3'0000'0000;
    ASSERT_TRUE(game.Image().Map(object, 0x10000));
    game.SetPlayerObject(object);
    virtual_os::OnSleep([&game](std::chrono::milliseconds) { game.SetCounter(0, 1); });
    // An EXPECT, so that a failure still reaches the reset below, which drops the callback holding
    // a reference to the local game.
    EXPECT_FALSE(pantrix::DetectSaveSlot());
    virtual_os::Reset();
}

}  // namespace
