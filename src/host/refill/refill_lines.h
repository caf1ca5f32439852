// The lines a refill, its take-back and undo write about items.
#pragma once

#include <array>

#include "host/model/balance_table.h"
#include "host/refill/refill_journal.h"
#include "host/refill/refill_plan.h"

namespace pantrix {

// Once the refill has landed (a refill taken back settled nothing): "[Pantrix] NewItem 15 c 3"
// and "[Pantrix] NotEnough 15 c -4" to the loader's log.
void LogPlanLines(const RefillPlan& plan);

// The one line a stopped run ends with, through Report: what stopped it, then "memory is back as
// it was" when nothing stayed changed, else the parts whose words could not be put back and every
// item the run left more ("+3") or fewer ("-2") of. True when the line says memory is back.
bool ReportStopped(Stopped stopped, bool undo, const std::array<bool, kPartCount>& partsLeft,
                   const BalanceTable& made);

}  // namespace pantrix
