#include "plugin/pad_chords.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "config/settings.h"
#include "host/mark/camp_marking.h"
#include "host/play/slot_follow.h"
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
// How long a complete chord that is part of a larger one waits for the larger one to complete.
constexpr auto kLargerChordWait = 150ms;

// A complete chord that a larger one may still take over.
struct Waiting {
    std::uint32_t chord = 0;
    os::Clock::time_point since{};
    bool forGame = true;  // the game was in front when it became complete
};

struct PadState {
    bool libraryTried = false;
    bool libraryFound = false;
    std::int32_t pad = kNoPad;
    os::Clock::time_point nextSearch{};
    std::uint32_t buttons = 0;  // pad_button bits as the last pass left them
    std::array<Waiting, 8> waiting{};
    std::size_t waitingCount = 0;
};

PadState g_pad;

std::uint32_t Buttons(const os::PadReading& reading) {
    std::uint32_t buttons = reading.buttons;
    // Strictly above 85: a trigger at 85 leaves its bit clear, one at 86 sets it.
    if (reading.leftTrigger > kTriggerPressed) {
        buttons |= pad_button::kLT;
    }
    if (reading.rightTrigger > kTriggerPressed) {
        buttons |= pad_button::kRT;
    }
    return buttons;
}

enum class PadAction { Default, Setout, Refill, Undo, MarkCamp };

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
    if (g_settings.PadMarkCamp.buttons != 0) {
        visit(g_settings.PadMarkCamp.buttons, PadAction::MarkCamp, nullptr);
    }
}

// Further buttons held do not matter: chord 0x3 is complete with buttons 0x7, but not with 0x5.
bool Complete(std::uint32_t chord, std::uint32_t buttons) {
    return (buttons & chord) == chord;
}

// A chord acts only if the game is in front now and was when the chord became complete.
void Act(PadAction action, const PadSetout* setout, bool began = true) {
    if (!began || !PressIsForGame()) {
        return;
    }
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
        case PadAction::MarkCamp:
            LogInfo("[Pantrix] [Pad] ", g_settings.PadMarkCamp.text, ": camp here");
            MarkCampHere();
            return;
    }
}

// Another chord set that holds all of `chord`'s buttons and more; with `buttons`, only one that
// is complete in them.
bool HasLarger(std::uint32_t chord, std::uint32_t buttons) {
    bool found = false;
    ForEachChord([&](std::uint32_t other, PadAction, const PadSetout*) {
        found = found || (other != chord && Complete(chord, other) && Complete(other, buttons));
    });
    return found;
}

// The waiting chord set with these buttons does what it is set for.
void FireChord(const Waiting& waiting) {
    bool fired = false;
    ForEachChord([&](std::uint32_t buttons, PadAction action, const PadSetout* setout) {
        if (!fired && buttons == waiting.chord) {
            fired = true;
            Act(action, setout, waiting.forGame);
        }
    });
}

void Wait(std::uint32_t chord, os::Clock::time_point now) {
    if (g_pad.waitingCount == g_pad.waiting.size()) {
        FireChord(g_pad.waiting[0]);  // the oldest has waited long enough
        for (std::size_t k = 1; k < g_pad.waitingCount; ++k) {
            g_pad.waiting[k - 1] = g_pad.waiting[k];
        }
        --g_pad.waitingCount;
    }
    g_pad.waiting[g_pad.waitingCount++] = Waiting{chord, now, PressIsForGame()};
}

// Keeps the waiting chords for which `keep` is true, in order; `keep` may fire a chord.
template <class Keep>
void KeepWaiting(Keep keep) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < g_pad.waitingCount; ++k) {
        const Waiting waiting = g_pad.waiting[k];
        if (keep(waiting)) {
            g_pad.waiting[kept++] = waiting;
        }
    }
    g_pad.waitingCount = kept;
}

// The buttons went from `before` to `after`. A chord fires once when it becomes complete, as the
// largest chord complete: one that is part of a larger chord set waits kLargerChordWait for it,
// and is dropped if the larger one completes, or fires at once if let go first (a tap).
void Step(std::uint32_t before, std::uint32_t after, os::Clock::time_point now) {
    if (before == after) {
        return;
    }
    KeepWaiting([&](const Waiting& waiting) {
        if (HasLarger(waiting.chord, after)) {
            return false;
        }
        if (!Complete(waiting.chord, after)) {
            FireChord(waiting);
            return false;
        }
        return true;
    });
    ForEachChord([&](std::uint32_t chord, PadAction action, const PadSetout* setout) {
        if (!Complete(chord, after) || Complete(chord, before) || HasLarger(chord, after)) {
            return;
        }
        if (HasLarger(chord, ~std::uint32_t{0})) {
            Wait(chord, now);
        } else {
            Act(action, setout);
        }
    });
}

// Waiting chords whose larger chord has not come in time fire.
void FireOverdue(os::Clock::time_point now) {
    KeepWaiting([&](const Waiting& waiting) {
        if (now - waiting.since < kLargerChordWait) {
            return true;
        }
        FireChord(waiting);
        return false;
    });
}

void Forget() {
    g_pad.waitingCount = 0;
}

// The first connected pad, its buttons taken as they are: a chord held while the pad connects
// does not fire.
void Search() {
    const auto now = os::Now();
    if (now < g_pad.nextSearch) {
        return;
    }
    // Set before the pads are asked, so a search that finds none also waits out the interval.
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
    const auto pad = static_cast<std::uint32_t>(g_pad.pad);
    const auto now = os::Now();
    // The pad's state only: the library's queue of button presses is the process's own, and a
    // press taken from it would be lost to the game's own menus. A press that begins and ends
    // between two passes is not seen.
    os::PadReading reading;
    if (!os::ReadPad(pad, reading)) {
        LogInfo("[Pantrix] [Pad] gamepad ", g_pad.pad, " is gone");
        g_pad.pad = kNoPad;
        g_pad.nextSearch = now + kSearchEvery;
        Forget();
        return;
    }
    const std::uint32_t before = g_pad.buttons;
    g_pad.buttons = Buttons(reading);
    Step(before, g_pad.buttons, now);
    FireOverdue(now);
}

void ResetPad() {
    g_pad = PadState();
}

}  // namespace pantrix
