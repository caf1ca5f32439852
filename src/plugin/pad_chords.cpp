#include "plugin/pad_chords.h"

#include <chrono>
#include <cstdint>

#include "config/settings.h"
#include "host/slot_follow.h"
#include "log/log.h"
#include "platform/os.h"
#include "plugin/key_focus.h"
#include "plugin/setout_keys.h"

namespace pantrix {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kPads = 4;
constexpr std::int32_t kNoPad = -1;
// Asking for a pad that is not there can take milliseconds on some systems.
constexpr auto kSearchEvery = 2000ms;
// A trigger counts as pressed past a third of its travel.
constexpr std::uint8_t kTriggerPressed = 255 / 3;

struct PadState {
    bool libraryTried = false;
    bool libraryFound = false;
    std::int32_t pad = kNoPad;
    os::Clock::time_point nextSearch{};
    std::uint32_t buttons = 0;  // pad_button bits of the last reading
};

PadState g_pad;

std::uint32_t Buttons(const os::PadReading& reading) {
    std::uint32_t buttons = reading.buttons;
    if (reading.leftTrigger > kTriggerPressed) {
        buttons |= pad_button::kLT;
    }
    if (reading.rightTrigger > kTriggerPressed) {
        buttons |= pad_button::kRT;
    }
    return buttons;
}

enum class PadAction { Default, Setout, Refill, Undo };

// Calls visit(buttons, action, setout entry or nullptr) for every chord set, in firing order.
template <class Visit>
void ForEachChord(Visit visit) {
    if (g_settings.PadPantrixDefault.buttons != 0) {
        visit(g_settings.PadPantrixDefault.buttons, PadAction::Default, nullptr);
    }
    for (const PadSetout& setout : g_settings.PadSetouts) {
        visit(setout.chord.buttons, PadAction::Setout, &setout);
    }
    if (g_settings.PadPantrix.buttons != 0) {
        visit(g_settings.PadPantrix.buttons, PadAction::Refill, nullptr);
    }
    if (g_settings.PadPantrixUndo.buttons != 0) {
        visit(g_settings.PadPantrixUndo.buttons, PadAction::Undo, nullptr);
    }
}

bool Complete(std::uint32_t chord, std::uint32_t buttons) {
    return (buttons & chord) == chord;
}

void Act(PadAction action, const PadSetout* setout) {
    switch (action) {
        case PadAction::Default:
            ChangeSetout(g_settings.DefaultSetout);
            return;
        case PadAction::Setout:
            LogInfo("[Pantrix] [Pad] ", setout->chord.text, ": change setout to ", setout->setout);
            ChangeSetout(setout->setout);
            return;
        case PadAction::Refill:
            RefillInPlay();
            return;
        case PadAction::Undo:
            UndoInPlay();
            return;
    }
}

void Fire(std::uint32_t before, std::uint32_t now) {
    ForEachChord([&](std::uint32_t chord, PadAction action, const PadSetout* setout) {
        if (!Complete(chord, now) || Complete(chord, before)) {
            return;
        }
        bool covered = false;  // by a larger chord complete now, which speaks for these buttons
        ForEachChord([&](std::uint32_t other, PadAction, const PadSetout*) {
            covered = covered || (other != chord && Complete(chord, other) && Complete(other, now));
        });
        if (!covered && PressIsForGame()) {
            Act(action, setout);
        }
    });
}

// The first connected pad, its buttons taken as they are: a chord held while the pad connects
// does not fire.
void Search() {
    const auto now = os::Now();
    if (now < g_pad.nextSearch) {
        return;
    }
    g_pad.nextSearch = now + kSearchEvery;
    for (std::uint32_t index = 0; index < kPads; ++index) {
        os::PadReading reading;
        if (os::ReadPad(index, reading)) {
            g_pad.pad = static_cast<std::int32_t>(index);
            g_pad.buttons = Buttons(reading);
            LogInfo("[Pantrix] [Pad] using gamepad ", static_cast<std::int32_t>(index));
            return;
        }
    }
}

}  // namespace

void PollPad() {
    if (!g_pad.libraryTried) {
        g_pad.libraryTried = true;
        g_pad.libraryFound = os::LoadPadLibrary();
        if (!g_pad.libraryFound) {
            LogInfo(
                "[Pantrix] No gamepad library found: the pad settings are ignored, the keys "
                "work as before");
        }
    }
    if (!g_pad.libraryFound) {
        return;
    }
    if (g_pad.pad == kNoPad) {
        Search();
        return;
    }
    os::PadReading reading;
    if (!os::ReadPad(static_cast<std::uint32_t>(g_pad.pad), reading)) {
        LogInfo("[Pantrix] [Pad] gamepad ", g_pad.pad, " is gone");
        g_pad.pad = kNoPad;
        g_pad.nextSearch = os::Now() + kSearchEvery;
        return;
    }
    const std::uint32_t before = g_pad.buttons;
    g_pad.buttons = Buttons(reading);
    Fire(before, g_pad.buttons);
}

void ResetPad() {
    g_pad = PadState();
}

}  // namespace pantrix
