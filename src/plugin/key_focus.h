// Whether a press of a key, chord or pad button is meant for the game: the keyboard state is the
// whole system's, so an End typed into a browser reads pressed here too.
#pragma once

namespace pantrix {

// Starts a pass: the window in front is looked at again when a press first needs it.
void BeginFocusPass();

// True when a press that has just read pressed may act: always with KeysAnyWindow; otherwise
// unless another program's window is in front (no window, the desktop's or the shell's counts as
// the game's). Looks at the window in front at most once a pass, and only when asked, so a pass in
// which nothing reads pressed makes no call for it. Console commands never ask.
bool PressIsForGame();

}  // namespace pantrix
