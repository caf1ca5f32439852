// A simulated game installed as the loaded slot, with the recording loader, the virtual OS, a
// pending take-back and the undo record reset.
#pragma once

#include <gtest/gtest.h>

#include "config/last_setout.h"
#include "config/settings.h"
#include "config/supply_points.h"
#include "host/host_addresses.h"
#include "host/take_back.h"
#include "host/undo.h"
#include "recording_loader.h"
#include "sim_game.h"
#include "virtual_os.h"

class GameTest : public testing::Test {
  protected:
    void SetUp() override {
        testing_loader::Reset();
        virtual_os::Reset();
        pantrix::g_settings = pantrix::Settings();
        pantrix::g_supplyPointList = nullptr;
        pantrix::g_currentSetout = 0;
        pantrix::g_hostAddresses = pantrix::HostAddresses();
        pantrix::ResetTakeBack();
        pantrix::ForgetUndo();
        game_.Install(1);
    }
    void TearDown() override { pantrix::UseMemory(pantrix::DefaultMemory()); }

    sim_game::SimGame game_;
};
