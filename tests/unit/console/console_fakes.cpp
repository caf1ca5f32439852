/*
 * Replaces the plug-in's actions with functions that append a short text to one shared list, so a
 * test can compare what was called, in which order and with which number. Save and refill take
 * their number from the global current setout at the moment of the call. Reset has to run between
 * tests, since the list, the load action and the globals outlive each of them.
 */
#include "console_fakes.h"

#include <utility>

#include "config/last_setout.h"
#include "config/settings.h"
#include "host/camp/camp_where.h"
#include "host/edit/setout_edit.h"
#include "host/look/preview.h"
#include "host/mark/camp_marking.h"
#include "host/play/slot_follow.h"
#include "host/restore/undo.h"
#include "link/console_link.h"

namespace console_fakes {
namespace {

// A function-local static is built on first use, so it is ready even if called while other globals
// are still being initialised.
std::function<void()>& LoadAction() {
    static std::function<void()> action;
    return action;
}

}  // namespace

std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

void OnLoadConfiguration(std::function<void()> action) {
    LoadAction() = std::move(action);
}

void Reset() {
    Events().clear();
    // A leftover action would run in a later test's load.
    LoadAction() = nullptr;
    pantrix::g_settings = pantrix::Settings();
    pantrix::g_currentSetout = 0;
    pantrix::g_consoleLink = pantrix::ConsoleLink();
}

}  // namespace console_fakes

namespace pantrix {

Settings g_settings;
std::int32_t g_currentSetout = 0;

void SaveLastSetout() {
    console_fakes::Events().push_back("save " + std::to_string(g_currentSetout));
}

// The cause is left out of the event, so tests cannot tell refills apart by it.
void RefillInPlay(RefillCause) {
    console_fakes::Events().push_back("refill " + std::to_string(g_currentSetout));
}

void UndoInPlay() {
    console_fakes::Events().push_back("undo");
}

void ListInPlay() {
    console_fakes::Events().push_back("list");
}

void PreviewInPlay(std::int32_t setout) {
    console_fakes::Events().push_back("preview " + std::to_string(setout));
}

// "edit save 7 [Kit]", "edit rename 7 [Hunting]", "edit copy 7 9", "edit restore 7".
void EditSetoutInPlay(const SetoutEdit& edit) {
    static const char* const kRuns[] = {"save", "rename", "copy", "restore"};
    std::string event = std::string("edit ") + kRuns[static_cast<int>(edit.kind)] + " " +
                        std::to_string(edit.setout);
    if (edit.kind == SetoutEditKind::Copy) {
        event += " " + std::to_string(edit.target);
    }
    // A rename shows its brackets even when named is unset.
    if (edit.named || edit.kind == SetoutEditKind::Rename) {
        event += " [" + edit.name + "]";
    }
    console_fakes::Events().push_back(event);
}

void MarkCampHere() {
    console_fakes::Events().push_back("camp here");
}

void ForgetCampHere() {
    console_fakes::Events().push_back("camp forget");
}

void TellWhere() {
    console_fakes::Events().push_back("where");
}

void LoadConfiguration() {
    console_fakes::Events().push_back("load configuration");
    // Calling an empty std::function throws, and without OnLoadConfiguration it is empty.
    if (console_fakes::LoadAction()) {
        console_fakes::LoadAction()();
    }
}

}  // namespace pantrix
