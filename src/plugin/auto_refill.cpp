#include "plugin/auto_refill.h"

#include <chrono>
#include <cstdint>
#include <optional>

#include "console/report_texts.h"
#include "host/camp/camp_reach.h"
#include "host/play/refill.h"
#include "host/play/slot_follow.h"
#include "link/console_link.h"
#include "platform/os.h"

namespace pantrix {
namespace {

using namespace std::chrono_literals;

// Out of reach this long, the player arrives again: stepping out of reach for a moment at the
// edge of a camp does not refill twice.
constexpr auto kAwayToArriveAgain = 5s;

struct Arrival {
    bool due = true;  // the next look in reach is an arrival
    // The arrival's refill was refused for a while, and said so: it is tried again, silently.
    bool waiting = false;
    std::optional<std::uint32_t> stage;
    std::optional<os::Clock::time_point> awaySince;
};

Arrival g_arrival;

// Clears the lead however the refill ends.
struct ArrivalLead {
    // The lead is a literal, so its text ends with a zero byte.
    ArrivalLead() { SetReportLead(report_text::kArrivalLead.data()); }
    ~ArrivalLead() { SetReportLead(nullptr); }
    ArrivalLead(const ArrivalLead&) = delete;
    ArrivalLead& operator=(const ArrivalLead&) = delete;
};

}  // namespace

void RefillOnArrival() {
    const CampReach reach = LookAtCamp();
    if (reach.stage && reach.stage != g_arrival.stage) {
        g_arrival.stage = reach.stage;
        g_arrival.due = true;
        g_arrival.waiting = false;
    }
    if (!reach.inReach) {
        if (g_arrival.due) {
            return;
        }
        const os::Clock::time_point now = os::Now();
        if (!g_arrival.awaySince) {
            g_arrival.awaySince = now;
        } else if (now - *g_arrival.awaySince >= kAwayToArriveAgain) {
            g_arrival.due = true;
            g_arrival.waiting = false;
        }
        return;
    }
    g_arrival.awaySince.reset();
    if (!g_arrival.due) {
        return;
    }
    // Looked at before the lead: a save that becomes known now has its own unled line.
    const bool waits = RefillWaitsInPlay();
    if (waits && g_arrival.waiting) {
        return;
    }
    // A refusal that lasts only a while keeps the arrival: the player still at camp once it has
    // passed is refilled then, once.
    g_arrival.due = waits;
    g_arrival.waiting = waits;
    const ArrivalLead lead;
    RefillInPlay(RefillCause::Arrival);
}

void ResetArrival() {
    g_arrival = Arrival();
}

}  // namespace pantrix
