// The keys of one pass, and whether a press of a key, chord or pad button is meant for the game:
// the keyboard state is the whole system's, so an End typed into a browser reads pressed here too.
// Every binding's key goes through KeyPressActs, so the rule holds for each of them alike.
#pragma once

#include <cstdint>

namespace pantrix {

// Starts a pass: every key is asked for again.
void BeginKeyPass();

// The key's 16-bit state, asked of the system once per pass: the "pressed since the last query"
// bit that the first query takes is then seen by every check of the pass.
std::uint16_t PassKeyState(std::int32_t virtualKey);

// True when a press may act now: always with KeysAnyWindow; otherwise unless another program's
// window is in front (no window, the desktop's or the shell's counts as the game's). Looks at the
// window in front on every call: each press that acts asks for itself, so a program brought to
// the front during one refill keeps the next press. Console commands never ask.
bool PressIsForGame();

// True when the key reads pressed in this pass (PassKeyState) and its press may act: the window
// in front is asked then (PressIsForGame), and only then, so a pass in which nothing reads
// pressed makes no call for it. A press seen while another program is in front, held or
// remembered by the system's "pressed since the last query" bit, leaves its key doing nothing
// until a pass reads it let go: neither a key held into the game nor one pressed and let go there
// and remembered acts when the game comes back in front.
bool KeyPressActs(std::int32_t virtualKey);

// Forgets every key's state, held elsewhere or not (for tests).
void ResetKeys();

}  // namespace pantrix
