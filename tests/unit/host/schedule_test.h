// The explorers' fixture: every schedule is counted and the first few that broke are kept, so a
// failure names them all at once instead of stopping at the first.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "refill_fixture.h"

class ScheduleTest : public GameTest {
  protected:
    // `broke` is empty when the schedule kept its invariant.
    void Note(std::string broke) {
        ++runs_;
        if (!broke.empty()) {
            if (failures_.size() < 8) {
                failures_.push_back(std::move(broke));
            }
            ++failed_;
        }
    }
    void Summarise() {
        std::string first;
        for (const std::string& f : failures_) {
            first += "\n  " + f;
        }
        EXPECT_EQ(failed_, 0u) << failed_ << " of " << runs_
                               << " schedules broke; the first:" << first;
        RecordProperty("schedules", static_cast<int>(runs_));
    }

    std::size_t runs_ = 0;
    std::size_t failed_ = 0;
    std::vector<std::string> failures_;
};
