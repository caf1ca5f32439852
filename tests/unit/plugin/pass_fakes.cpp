// The steps around the console link, for tests of the whole pass: each records its call, with the
// virtual time, in the virtual OS's event list; the refill pauses as the real one does.
#include <chrono>
#include <string>
#include <vector>

#include "config/last_setout.h"
#include "config/reconnect_setting.h"
#include "config/settings.h"
#include "host/camp/camp_where.h"
#include "host/edit/setout_edit.h"
#include "host/look/preview.h"
#include "host/mark/camp_marking.h"
#include "host/play/refill.h"
#include "host/play/slot_follow.h"
#include "host/restore/take_back.h"
#include "host/restore/undo.h"
#include "host/save/detect.h"
#include "host/save/host_addresses.h"
#include "host/save/slot_watch.h"
#include "link/console_link.h"
#include "pass_fakes.h"
#include "platform/os.h"
#include "plugin/auto_refill.h"
#include "plugin/key_focus.h"
#include "plugin/pad_chords.h"
#include "recording_loader.h"
#include "virtual_os.h"
#include "virtual_socket.h"

namespace pantrix {

HostAddresses g_hostAddresses;
Settings g_settings;
std::int32_t g_currentSetout = 0;

bool ReadConsoleReconnect() {
    return g_settings.ConsoleReconnect;
}

bool DetectSaveSlot() {
    os::Wait(std::chrono::milliseconds(2000));
    return true;
}

void LoadConfiguration() {
    virtual_os::Record("load configuration");
}

void SaveLastSetout() {
    virtual_os::Record("save " + std::to_string(g_currentSetout));
}

void RefillInPlay(RefillCause) {
    virtual_os::Record("refill " + std::to_string(g_currentSetout) + " at " +
                       std::to_string(virtual_os::Elapsed().count()));
    os::PlatformSleep(100);
}

// The real look at the counters and the player: its cost is the pass's; no switch happens here.
void FollowSaveInPlay() {
    WatchSaveSlots();
}

// Nothing is ever pending here: the pass's cost is counted without a take-back.
void ContinueTakeBackInPlay() {}

// Its rule and cost are tested over a simulated game (auto_refill_test.cpp).
void RefillOnArrival() {
    virtual_os::Record("arrival look");
}

void UndoInPlay() {
    virtual_os::Record("undo");
}

void ListInPlay() {
    virtual_os::Record("list");
}

void PreviewInPlay(std::int32_t setout) {
    virtual_os::Record("preview " + std::to_string(setout));
}

void EditSetoutInPlay(const SetoutEdit& edit) {
    virtual_os::Record("setout edit " + std::to_string(edit.setout));
}

void MarkCampHere() {
    virtual_os::Record("camp here");
}

void ForgetCampHere() {
    virtual_os::Record("camp forget");
}

void TellWhere() {
    virtual_os::Record("where");
}

}  // namespace pantrix

namespace pass_fakes {

void ResetPass() {
    testing_loader::Reset();
    virtual_os::Reset();
    virtual_socket::Reset();
    pantrix::ResetPad();
    pantrix::ResetKeys();
    pantrix::g_settings = pantrix::Settings();
    pantrix::g_currentSetout = 7;
    pantrix::g_consoleLink = pantrix::ConsoleLink();
}

std::vector<std::string> Actions() {
    std::vector<std::string> actions;
    for (const std::string& event : virtual_os::Events()) {
        if (event.rfind("save", 0) == 0 || event.rfind("refill", 0) == 0 || event == "undo") {
            actions.push_back(event.substr(0, event.find(" at ")));
        }
    }
    return actions;
}

}  // namespace pass_fakes
