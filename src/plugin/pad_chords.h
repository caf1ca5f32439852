// The gamepad chords: PadPantrix, PadPantrixDefault, PadPantrixUndo and PadSetouts.
#pragma once

namespace pantrix {

// One look at the pad, for a pass in which a pad setting is set. The first call loads the gamepad
// library ("[Pantrix] No gamepad library found..." once when there is none, and the pad stays
// unread). The first connected pad of four is used; while none is, they are looked for at most
// every 2 s. Only the pad's state is read, once a pass: the library's queue of button presses
// belongs to the game, so a press that begins and ends between two passes is not seen. A chord
// fires once when it becomes complete, and again only after it was let go, and only as the
// largest chord complete: one whose buttons are all part of another chord set waits up to 150 ms
// for that one and stays quiet if it completes (DPadUp, then Back+DPadUp within 150 ms, fires
// Back+DPadUp alone); let go before then, it fires. PadSetouts log "[Pantrix] [Pad] <chord>:
// change setout to <n>", make n current, save it and refill; the other three do what KeyPantrix,
// KeyPantrixDefault and KeyPantrixUndo do. A chord acts only if the game is in front when it
// becomes complete and when it fires (PressIsForGame); one completed elsewhere fires again only
// after it was let go.
void PollPad();

// Forgets the pad found and its buttons, and the library's answer (for tests).
void ResetPad();

}  // namespace pantrix
