// A refill whose lines cannot be written (the loader throws for each): it still lands, stays the
// one to undo, and the undo puts memory back; only the lines are lost, and counted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/settings.h"
#include "host/play/slot_follow.h"
#include "log/log.h"
#include "refill_fixture.h"

namespace {

class LostLines : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        pantrix::ResetSaveInPlay();
        pantrix::g_currentSetout = 2;
        game_.SetSetoutName(2, "Traps");
        game_.SetSetoutItem(2, 0, {7, 5});
        // Storage holds none of item 7: the refill's shortfall line comes before its undo is kept.
        game_.SetStage(105);
        game_.SetPosition(0, 0, 0);
        pantrix::g_supplyPointList = nlohmann::json::parse(R"({"stg105Camp": [[0, 0, 0]]})");
    }
};

TEST_F(LostLines, ARefillWhoseLinesAreLostLandsAndStaysUndoable) {
    const std::vector<std::uint8_t> before = RefillBytes(game_);
    const std::uint32_t dropped = pantrix::DroppedLines();
    testing_loader::FailLines(true);
    pantrix::RefillInPlay();
    testing_loader::FailLines(false);
    // Its shortfall line and its result line.
    EXPECT_EQ(pantrix::DroppedLines() - dropped, 2u);
    EXPECT_EQ(game_.Carried(0), (sim_game::Item{7, 5}));

    pantrix::UndoInPlay();
    EXPECT_THAT(
        testing_loader::Texts(),
        testing::ElementsAre("[Pantrix] Undo: back to before the refill from Set2 [Traps]"));
    EXPECT_EQ(RefillBytes(game_), before);
}

}  // namespace
