"""Camps a player marks, in the simulated game, as a new player meets them: no camp list, End at a
camp in stage 105 refused with the hint, "camp here", End refills; farther away refused with the
distance; a restart still knows the camp; AutoRefill refills on walking into it. Two host starts."""

import json
import unittest

from live_steps import (CMD, FIRST_READY, TOO_FAR, ConsoleStream, form, id_counts,
                        last_setout_line, nearest_camp, no_camp_listed, padded, plugin_file,
                        plugin_texts, wait_for_line, wire, write_plugin_file)
from pantrix_e2e import Game

POTIONS_ITEMS = [(1, 10), (2, 5), (3, 3)]  # the host's demo setout 0
AT_CAMP = (1250, 35.5, -800)
# Another stage's point only: the file is there, but stage 105 has no camp in it.
STAGE_LIST = '{"stg101Camp": [[0, 0, 0]]}\n'
MARKED = "[Pantrix] Camp marked: stage 105 at [1250.0, 35.5, -800.0]"
CAMP_FILE = '{\n  "stg105Camp": [\n    [1250.0, 35.5, -800.0]\n  ]\n}\n'
ARRIVED = "[Pantrix] Arrived at camp: " + form(0, "Potions")[len("[Pantrix] "):]


class CampsInTheGame(unittest.TestCase):
    def setUp(self):
        self.game = Game(console=True, files={"StageCoordList.json": STAGE_LIST,
                                              "Pantrix-config.json": '{"NoStock": true}'})
        self.addCleanup(self.game.close)
        self.stream = ConsoleStream(self.game)
        self.sent = []

    def command(self, wire_command, lines):
        """Sends a command and checks every line it logs and sends, in order."""
        game = self.game
        mark = len(game.log_lines())
        game.console_send(wire_command.encode())
        wait_for_line(game, lines[-1], after=mark)
        self.assertEqual(plugin_texts(game, mark), lines)
        self.sent += lines
        expected = wire(self.sent)
        self.stream.wait_for_length(len(expected))
        self.assertEqual(self.stream.data, expected)

    def carried(self):
        return id_counts(self.game.cmd("read carried"), "carried")

    def test_the_first_evening(self):
        game = self.game
        game.cmd("stage 105")
        game.cmd("position %s %s %s" % AT_CAMP)
        game.cmd("carried 1:1")
        self.assertTrue(game.console_connected(timeout=60), "the plug-in did not connect")
        game.wait_for_log("[Pantrix] NO PantrixLastSet.log", timeout=FIRST_READY)
        camps = plugin_file(game, "PantrixCamps.json")
        self.assertFalse(camps.exists())

        # At the camp, unknown to Pantrix: refused, and the next line says how to mark it.
        self.command("pantrix set 0", [f"{CMD}change setout to 0", TOO_FAR, no_camp_listed(105)])
        self.assertEqual(self.carried(), padded([(1, 1)], 40))
        self.command("pantrix where",
                     ["[Pantrix] Stage 105 at [1250.0, 35.5, -800.0]: no camp listed"])

        self.command("pantrix camp here", [MARKED])
        self.assertEqual(camps.read_text(), CAMP_FILE)
        self.command("pantrix camp here",
                     ["[Pantrix] Camp already listed: stage 105 at [1250.0, 35.5, -800.0] is "
                      "in reach"])
        self.command("pantrix set 0", [f"{CMD}change setout to 0", form(0, "Potions")])
        self.assertEqual(self.carried(), padded(POTIONS_ITEMS, 40))

        # 600 away: refused with the distance.
        game.cmd("position 1850 35.5 -800")
        self.command("pantrix set 0",
                     [f"{CMD}change setout to 0", TOO_FAR, nearest_camp(105, 600)])
        self.command("pantrix where", ["[Pantrix] Stage 105 at [1850.0, 35.5, -800.0]: nearest "
                                      "camp 600 units away (Range 500)"])
        self.command("pantrix camp forget", ["[Pantrix] No marked camp in reach, forget skipped"])

        # A restart of the game still knows the camp; AutoRefill refills on walking into it.
        write_plugin_file(game, "Pantrix-config.json", '{"AutoRefill": true, "NoStock": true}')
        game.restart()
        self.sent = []
        self.stream = ConsoleStream(game)
        game.cmd("stage 105")
        game.cmd("position 5000 0 5000")
        game.cmd("carried 1:1")
        self.assertTrue(game.console_connected(timeout=60), "the plug-in did not connect again")
        mark = len(game.log_lines())
        game.wait_for_log(last_setout_line(0), timeout=FIRST_READY, after=mark)
        after = len(game.log_texts())
        game.cmd("position %s %s %s" % AT_CAMP)
        game.wait_for_log(ARRIVED, timeout=10, after=after)
        self.assertEqual(self.carried(), padded(POTIONS_ITEMS, 40))
        self.stream.wait_for(b"console " + ARRIVED.encode())
        self.stream.data = b""

        self.command("pantrix camp forget",
                     ["[Pantrix] Camp forgotten: stage 105 at [1250.0, 35.5, -800.0]"])
        self.assertEqual(json.loads(camps.read_text()), {})
        self.assertEqual(plugin_file(game, "StageCoordList.json").read_text(), STAGE_LIST)
        self.assertFalse(plugin_file(game, "PantrixCamps.json.new").exists())
        self.assertEqual(game.quit(), 0)


if __name__ == "__main__":
    unittest.main()
