"""The game as a player has it in hand: keys typed while another program's window is in front do
nothing (the game on a desktop of its own, so that no game beside it sees that window), and
AutoRefill refills once on each arrival at a camp. One host start each (about a minute)."""

import time
import unittest

from live_steps import (END, FIRST_READY, HOME, NO_LAST_SETOUT, form, id_counts,
                        last_setout_line, padded, plugin_file, plugin_texts, wait_for_reports)
from pantrix_e2e import Game

TRAPS = form(2, "Traps")
ARRIVED = "[Pantrix] Arrived at camp: " + form(0, "Potions")[len("[Pantrix] "):]
POTIONS_ITEMS = [(1, 10), (2, 5), (3, 3)]  # the host's demo setout 0
AT_CAMP = "position 1250 35.5 -800"  # within 500 of the sample's first stg105Camp point
AWAY = "position 5000 0 5000"


class KeysOnlyInTheGame(unittest.TestCase):
    def setUp(self):
        # Setout 2 current from the start, so that Home (default setout 0) would show.
        self.game = Game(console=False, own_desktop=True,
                         files={"Pantrix-config.json": '{"NoStock": true}',
                                "PantrixLastSet.log": "2"})
        self.addCleanup(self.game.close)

    def test_end_and_home_act_only_while_the_game_is_in_front(self):
        game = self.game
        game.wait_for_log(last_setout_line(2), timeout=FIRST_READY)
        # No program's window in front yet: the desktop's, which counts as the game's.
        self.assertIn(game.front(), ("desktop", "none"))
        self.assertEqual(game.front("game"), "game")
        after = len(game.log_texts())
        game.cmd(f"key tap {END}")
        self.assertEqual(wait_for_reports(game, after, 1), [TRAPS])

        self.assertEqual(game.front("other"), "other")
        game.cmd("carried 1:1")
        carried = game.cmd("read carried")["carried"]
        last_setout = plugin_file(game, "PantrixLastSet.log").read_bytes()
        after = len(game.log_texts())
        game.cmd(f"key tap {END}")
        game.cmd(f"key tap {HOME}")
        time.sleep(2)  # twenty passes
        self.assertEqual(plugin_texts(game, after), [])
        self.assertEqual(game.cmd("read carried")["carried"], carried)
        self.assertEqual(plugin_file(game, "PantrixLastSet.log").read_bytes(), last_setout)

        # Back in the game, End refills from setout 2: Home changed nothing.
        self.assertEqual(game.front("game"), "game")
        game.cmd(f"key tap {END}")
        self.assertEqual(wait_for_reports(game, after, 1), [TRAPS])


class AutoRefillOnArrival(unittest.TestCase):
    def setUp(self):
        self.game = Game(console=False,
                         files={"Pantrix-config.json": '{"AutoRefill": true, "NoStock": true}'})
        self.addCleanup(self.game.close)

    def carried(self):
        return id_counts(self.game.cmd("read carried"), "carried")

    def test_refills_once_per_arrival(self):
        game = self.game
        game.cmd(AWAY)
        game.wait_for_log(NO_LAST_SETOUT, timeout=FIRST_READY)
        time.sleep(1)
        after = len(game.log_texts())
        self.assertEqual(plugin_texts(game, after), [])

        game.cmd(AT_CAMP)
        game.wait_for_log(ARRIVED, timeout=10, after=after)
        time.sleep(2)  # staying: no second refill
        self.assertEqual(plugin_texts(game, after), [ARRIVED])
        self.assertEqual(self.carried(), padded(POTIONS_ITEMS, 40))

        game.cmd("carried 1:4")  # the player used some
        game.cmd(AWAY)
        time.sleep(6)
        game.cmd(AT_CAMP)
        game.wait_for_log(ARRIVED, timeout=10, after=after, count=2)
        time.sleep(1)
        self.assertEqual(plugin_texts(game, after), [ARRIVED, ARRIVED])
        self.assertEqual(self.carried(), padded(POTIONS_ITEMS, 40))


if __name__ == "__main__":
    unittest.main()
