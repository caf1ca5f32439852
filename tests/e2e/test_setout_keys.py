"""Chords in a running game, without a console program. Keys: a chord switches the setout, saves it
and refills; Ctrl+End bound beside the plain End fires only the chord, and the plain End still
refills. Pad: the stand-in gamepad library in the game folder, a pad setout, a chord held for 2 s
refills once, the game's own queue of pad presses keeps every press, DPadUp then Back+DPadUp fires
only the larger chord; with no gamepad library one line, and End still refills. One host start
each."""

import time
import unittest

from live_steps import (END, FIRST_READY, NO_LAST_SETOUT, form, id_counts, padded, plugin_file,
                        plugin_texts, wait_for_reports, write_plugin_file)
from pantrix_e2e import Game
from test_hotkeys import wait_for_quiet

CTRL = 0x11
F1 = 0x70
POTIONS = form(0, "Potions")
SIX = form(6, "Six")
SIX_ITEMS = [(4, 1), (5, 2)]
NO_GAMEPAD_LIBRARY = ("[Pantrix] No gamepad library found: the pad settings are ignored, the keys "
                      "work as before")
CONFIG = '{"NoStock": true, "SetoutKeys": {"ctrl+f1": 6, "Ctrl+End": 0, "Ctrl+Nope": 1}}'


class SetoutKeysInTheGame(unittest.TestCase):
    def setUp(self):
        self.game = Game(console=False, files={"Pantrix-config.json": CONFIG})
        self.addCleanup(self.game.close)

    def chord(self, key):
        self.game.cmd(f"key down {CTRL}")
        self.game.cmd(f"key tap {key}")
        self.game.cmd(f"key up {CTRL}")

    def last_setout(self):
        return plugin_file(self.game, "PantrixLastSet.log").read_bytes()

    def test_chords_switch_the_setout_and_take_their_key(self):
        game = self.game
        game.cmd("setout 6 name Six")
        game.cmd("setout 6 items " + " ".join(f"{i}:{c}" for i, c in SIX_ITEMS))
        game.wait_for_log(NO_LAST_SETOUT, timeout=FIRST_READY)
        self.assertIn('[Pantrix] Pantrix-config.json: SetoutKeys "Ctrl+Nope": no key is named '
                      'Nope, left out', game.log_texts())

        with self.subTest("a chord switches, saves and refills"):
            mark = len(game.log_lines())
            self.chord(F1)
            wait_for_reports(game, mark, 1)
            self.assertEqual(plugin_texts(game, mark),
                             ["[Pantrix] [Keys] Ctrl+F1: change setout to 6", SIX])
            self.assertEqual(self.last_setout(), b"6")
            self.assertEqual(id_counts(game.cmd("read carried"), "carried"),
                             padded(SIX_ITEMS, 40))

        with self.subTest("Ctrl+End fires only the chord"):
            mark = len(game.log_lines())
            self.chord(END)
            wait_for_quiet(game, mark, settled=lambda reports: len(reports) >= 1)
            self.assertEqual(plugin_texts(game, mark),
                             ["[Pantrix] [Keys] Ctrl+End: change setout to 0", POTIONS])
            self.assertEqual(self.last_setout(), b"0")

        with self.subTest("End alone still refills and saves nothing"):
            write_plugin_file(game, "PantrixLastSet.log", "42")
            mark = len(game.log_lines())
            game.cmd(f"key tap {END}")
            wait_for_quiet(game, mark, settled=lambda reports: len(reports) >= 1)
            self.assertEqual(plugin_texts(game, mark), [POTIONS])
            self.assertEqual(self.last_setout(), b"42")


PAD_CONFIG = ('{"NoStock": true, "PadPantrix": "Back+DPadUp", "PadPantrixUndo": "DPadUp", '
              '"PadSetouts": {"a": 6}}')
BACK_UP = 0x0021
UP = 0x0001
A = 0x1000


class PadInTheGame(unittest.TestCase):
    """The stand-in gamepad library in the game folder, loaded by the game; pad 0 connected from the
    start."""

    def setUp(self):
        self.game = Game(console=False, files={"Pantrix-config.json": PAD_CONFIG},
                         pad_library=True)
        self.addCleanup(self.game.close)

    def test_pad_chords_fire_once_per_press(self):
        game = self.game
        game.cmd("setout 6 name Six")
        game.cmd("setout 6 items " + " ".join(f"{i}:{c}" for i, c in SIX_ITEMS))
        game.cmd("pad 0 0")
        game.wait_for_log("[Pantrix] [Pad] using gamepad 0", timeout=FIRST_READY)

        with self.subTest("a pad setout"):
            mark = len(game.log_lines())
            game.cmd(f"pad 0 {A}")
            wait_for_quiet(game, mark, settled=lambda reports: len(reports) >= 1)
            game.cmd("pad 0 0")
            self.assertEqual(plugin_texts(game, mark),
                             ["[Pantrix] [Pad] A: change setout to 6", SIX])
            self.assertEqual(plugin_file(game, "PantrixLastSet.log").read_bytes(), b"6")

        with self.subTest("held for 2 s, one refill"):
            mark = len(game.log_lines())
            game.cmd(f"pad 0 {BACK_UP}")
            time.sleep(2)
            game.cmd("pad 0 0")
            wait_for_quiet(game, mark, settled=lambda reports: len(reports) >= 1)
            self.assertEqual(plugin_texts(game, mark), [SIX])

        with self.subTest("the game's own queue of presses keeps every one"):
            # The plug-in reads the pad's state only, so a press shorter than a pass may go
            # unseen; the game, reading the library's queue, still gets it.
            game.cmd("pad 0 queue")
            game.cmd(f"pad 0 {A}")
            game.cmd("pad 0 0")
            self.assertEqual(game.cmd("pad 0 queue")["presses"], [[0x5800, True], [0x5800, False]])

        with self.subTest("DPadUp, then Back+DPadUp: only the larger chord"):
            time.sleep(0.5)
            mark = len(game.log_lines())
            game.cmd(f"pad 0 {UP}")
            game.cmd(f"pad 0 {BACK_UP}")
            time.sleep(0.3)
            game.cmd("pad 0 0")
            wait_for_quiet(game, mark, settled=lambda reports: len(reports) >= 1)
            self.assertEqual(plugin_texts(game, mark), [SIX])


class NoPadLibrary(unittest.TestCase):
    """A pad setting with no gamepad library at all: one line, and the keys go on working."""

    def setUp(self):
        self.game = Game(console=False,
                         files={"Pantrix-config.json": '{"NoStock": true, "PadPantrix": "A"}'},
                         env={"WINEDLLOVERRIDES": "xinput1_4,xinput1_3,xinput9_1_0=d"})
        self.addCleanup(self.game.close)

    def test_end_still_refills_and_the_line_is_logged_once(self):
        game = self.game
        game.wait_for_log(NO_GAMEPAD_LIBRARY, timeout=FIRST_READY)
        mark = len(game.log_lines())
        game.cmd(f"key tap {END}")
        wait_for_quiet(game, mark, settled=lambda reports: len(reports) >= 1)
        self.assertEqual(plugin_texts(game, mark), [POTIONS])
        self.assertEqual(game.log_texts().count(NO_GAMEPAD_LIBRARY), 1)


if __name__ == "__main__":
    unittest.main()
