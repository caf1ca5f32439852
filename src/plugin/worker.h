// The worker thread: start-up waits, then the endless polling loop.
#pragma once

namespace pantrix {

// Start-up, then the main loop for ever. Returns only when the host module is missing.
void WorkerMain();

// The start-up steps up to and including the first LoadConfiguration; false when the worker
// must stay idle.
bool WorkerStartUp();

// One pass of the main loop: a look at the save slots' activity counters, a pending take-back, a
// console command, the SetoutKeys chords when there are any, the default key, the refill key, the
// undo key when one is set, the gamepad when a pad setting is set, the arrival at a camp when
// AutoRefill is on, then 100 ms in which a command that arrives is carried out at once. Keys,
// chords and pad buttons act only while no other program's window is in front (key_focus.h). Each
// refill, undo and take-back goes to the save the counters show in play.
void WorkerPass();

}  // namespace pantrix
