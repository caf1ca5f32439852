// Every value the worker keeps from one pass to the next: what writes it, what reads it. All of
// them belong to the worker thread once Load has returned. Those shared between files are declared
// in the headers included below; the others live unnamed in the one file that uses them.
//
// WorkerThread(), g_workerClaimed (plugin/load.cpp)
//     written: Load, once
//     read:    Load
// g_settings (config/settings.h)
//     written: LoadConfiguration (start-up, "reload")
//     read:    the pass, every run and look, the keys, chords and pad
// g_currentSetout (config/last_setout.h)
//     written: LoadConfiguration, the default key, setout chords and pad chords, the console's set
//              and default
//     read:    Refill, ListSetouts, PreviewRefill, SaveLastSetout
// g_configurationLoads (config/settings.h)
//     written: LoadConfiguration, counting each load
//     read:    LookAtCamp: a stage's points are taken from the list again after a load
// g_supplyPointList (config/supply_points.h)
//     written: LoadConfiguration
//     read:    the supply point rule, LookAtCamp
// g_consoleLink (link/console_link.h)
//     written: ConnectConsole, WorkerMain, the reconnection; Report, the pass's wait and
//              PollConsoleCommands mark it broken
//     read:    Report, the pass's wait, PollConsoleCommands
// g_reportLead, the report lead (link/console_link.cpp)
//     written: RefillOnArrival, for the length of its refill
//     read:    Report
// g_hostAddresses (host/save/host_addresses.h)
//     written: WorkerStartUp (ModuleBase), DetectSaveSlot and UseSaveSlot (a save found or switched
//              to), Refill (the save data it writes to)
//     read:    every chain from the module: detection, the slot watch, camp reach, the supply point
//              rule, the runs, the take-back, the looks
// g_watch, the slot watch (host/save/slot_watch.cpp)
//     written: WatchSaveSlots, each pass and before each run
//     read:    SlotInPlay
// g_camp, the camp reach (host/camp/camp_reach.cpp)
//     written: LookAtCamp (its checked links, the stage's points)
//     read:    LookAtCamp
// g_refillJournal (host/refill/refill_journal.h)
//     written: the refill's writer and Undo, store by store
//     read:    TakeBack and ContinueTakeBack, KeepForUndo
// g_undoRecord (host/restore/undo.h)
//     written: KeepForUndo, ForgetUndo
//     read:    Undo
// g_takeBack, the pending take-back (host/restore/take_back.cpp)
//     written: TakeBack, ContinueTakeBack, EndTakeBack
//     read:    TakeBackPending: Refill, Undo, PreviewRefill, ContinueTakeBackInPlay
// g_setoutEditRecord (host/restore/setout_edit_undo.h)
//     written: KeepSetoutEditForUndo (a setout change that wrote something), ForgetSetoutEdit (its
//              undo landed, or a refill wrote since)
//     read:    SetoutEditToUndo, UndoSetoutEdit
// g_sessionBackups (host/edit/setout_backup.cpp)
//     written: BackUpSetoutsOnce (a save's first setout change of the session)
//     read:    BackUpSetoutsOnce
// g_arrival (plugin/auto_refill.cpp)
//     written: RefillOnArrival
//     read:    RefillOnArrival
// g_states, g_asked, g_taken: the chords' keys (plugin/setout_keys.cpp)
//     written: the chords' look, each pass
//     read:    the same
// g_pad (plugin/pad_chords.cpp)
//     written: the pad's look, each pass
//     read:    the same
// g_looked, g_forGame: the key focus (plugin/key_focus.cpp)
//     written: BeginFocusPass (forgets it), PressIsForGame (asks once a pass)
//     read:    PressIsForGame, within the pass
//
// ListSetouts and PreviewRefill write none of these (LookAtCamp only its own cache). Before a list
// or a preview the save in play is followed, as before a refill: that can switch the save
// (UseSaveSlot) and end a take-back of the save left.
#pragma once

#include "config/last_setout.h"
#include "config/settings.h"
#include "config/supply_points.h"
#include "host/refill/refill_journal.h"
#include "host/restore/undo.h"
#include "host/save/host_addresses.h"
#include "link/console_link.h"
