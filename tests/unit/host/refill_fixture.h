// A simulated game installed as the loaded slot, with the recording loader, the virtual OS, a
// pending take-back and the undo record reset; and a way to lay out items in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "config/camp_list.h"
#include "config/last_setout.h"
#include "config/settings.h"
#include "config/supply_points.h"
#include "game/memory_map.h"
#include "host/restore/take_back.h"
#include "host/restore/undo.h"
#include "host/save/host_addresses.h"
#include "recording_loader.h"
#include "sim_game.h"
#include "virtual_os.h"

struct Placed {
    std::uint32_t at;
    sim_game::Item item;
};

inline void Place(sim_game::SimGame& game, std::uint32_t setout,
                  const std::vector<Placed>& setoutItems, const std::vector<Placed>& carried,
                  const std::vector<Placed>& storage) {
    for (const Placed& p : setoutItems) {
        game.SetSetoutItem(setout, p.at, p.item);
    }
    for (const Placed& p : carried) {
        game.SetCarried(p.at, p.item);
    }
    for (const Placed& p : storage) {
        game.SetStorage(p.at, p.item);
    }
}

// The three parts a refill writes, whole: storage, the carried entries and the live tail.
inline std::vector<std::uint8_t> RefillBytes(sim_game::SimGame& game) {
    namespace map = pantrix::host_map;
    std::vector<std::uint8_t> bytes =
        game.Image().PeekBytes(game.StorageEntry(0), map::kStorageBytes);
    for (const auto& part : {game.Image().PeekBytes(game.CarriedEntry(0), map::kCarriedBytes),
                             game.Image().PeekBytes(game.LiveTail(), map::kTailSize)}) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

class GameTest : public testing::Test {
  protected:
    void SetUp() override {
        testing_loader::Reset();
        virtual_os::Reset();
        pantrix::g_settings = pantrix::Settings();
        pantrix::g_supplyPointList = nullptr;
        pantrix::g_campList = nullptr;
        pantrix::g_currentSetout = 0;
        pantrix::g_hostAddresses = pantrix::HostAddresses();
        pantrix::ResetTakeBack();
        pantrix::ForgetUndo();
        game_.Install(1);
    }
    void TearDown() override { pantrix::UseMemory(pantrix::DefaultMemory()); }

    sim_game::SimGame game_;
};
