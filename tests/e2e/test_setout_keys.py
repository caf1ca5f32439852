"""Key chords of SetoutKeys in a running game: a chord switches the setout, saves it and refills;
Ctrl+End bound beside the plain End fires only the chord, and the plain End still refills. One
host start, without a console program."""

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


if __name__ == "__main__":
    unittest.main()
