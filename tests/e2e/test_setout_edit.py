"""Setouts made from where the player stands, in the simulated game: what is carried saved as a
setout by console command, the list naming it, the backup of the save's setouts written before,
undo putting the slot record back byte for byte, End refilling from the saved setout, and a rename
and copy shown by the list at once. One host start (about a minute)."""

import json
import re
import unittest

from live_steps import (END, FIRST_READY, READY, form, id_counts, extras, padded, plugin_file,
                        plugin_texts, wait_for_line, wait_for_reports)
from pantrix_e2e import Game

SAVED = "[Pantrix] Saved carried items as Set7 [Kit]"
BACKED_UP = re.compile(r"\[Pantrix\] Setouts of save slot 1 backed up to "
                       r"PantrixBackups/slot1-\d{8}-\d{6}\.json")
KIT = [(1, 4), (13, 1), (21, 2)]  # the demo's carried items and one more


class SetoutEditInTheGame(unittest.TestCase):
    def setUp(self):
        # Setout 7 current from the start; it is empty until saved.
        self.game = Game(files={"Pantrix-config.json": '{"NoStock": true}',
                                "PantrixLastSet.log": "7"})
        self.addCleanup(self.game.close)

    def send(self, wire, line):
        game = self.game
        after = len(game.log_texts())
        game.console_send(wire)
        wait_for_line(game, line, after)
        return plugin_texts(game, after)

    def test_save_list_undo_and_refill(self):
        game = self.game
        game.console_accept(timeout=60)
        game.wait_for_log(READY, timeout=FIRST_READY)
        game.cmd("carried @2 21:2")
        game.cmd("setout 7 tail 55")
        before = game.cmd("read setout 7")
        record = game.cmd("read record 1")["hash"]

        lines = self.send(b"pantrix save 7 Kit", SAVED)
        self.assertEqual(len(lines), 2, lines)
        self.assertRegex(lines[0], BACKED_UP)
        self.assertEqual(lines[1], SAVED)
        saved = game.cmd("read setout 7")
        self.assertEqual(saved["name"], "Kit")
        self.assertEqual(id_counts(saved, "items"), padded(KIT, 40))
        self.assertEqual(extras(saved, "items"), extras(before, "items"))  # bytes 8 to 15 stay
        self.assertEqual(saved["tail"], game.cmd("read tail")["tail"])

        # The backup holds the setouts as they were: setout 7 without a name, its tail as filled.
        name = lines[0].rsplit("/", 1)[1]
        backup = json.loads(plugin_file(game, "PantrixBackups/" + name).read_text())
        self.assertEqual(len(backup["setouts"]), 80)
        self.assertEqual(backup["setouts"][7]["name"], "")
        self.assertEqual(backup["setouts"][7]["tail"].lower(), before["tail"].lower())
        self.assertEqual(backup["setouts"][0]["name"], "Potions")

        lines = self.send(b"pantrix list", "[Pantrix] 5 setouts, current Set7")
        self.assertIn("[Pantrix] Set7 [Kit] 3 entries, 7 items (current)", lines)

        lines = self.send(b"pantrix undo", "[Pantrix] Undo: back to before the save to Set7 [Kit]")
        self.assertEqual(lines, ["[Pantrix] Undo: back to before the save to Set7 [Kit]"])
        self.assertEqual(game.cmd("read record 1")["hash"], record)
        self.assertEqual(game.cmd("read setout 7"), before)

        # Saved again (no second backup this session), then End refills from it.
        lines = self.send(b"pantrix save 7 Kit", SAVED)
        self.assertEqual(lines, [SAVED])
        game.cmd("carried 1:1")
        after = len(game.log_texts())
        game.cmd(f"key tap {END}")
        self.assertEqual(wait_for_reports(game, after, 1), [form(7, "Kit")])
        self.assertEqual(id_counts(game.cmd("read carried"), "carried"), padded(KIT, 40))

        # A rename and a copy, shown by the list at once.
        self.send(b"pantrix rename 7 Hunting kit", "[Pantrix] Renamed Set7 [Kit] to [Hunting kit]")
        self.send(b"pantrix copy 7 9", "[Pantrix] Copied Set7 [Hunting kit] to Set9")
        lines = self.send(b"pantrix list", "[Pantrix] 6 setouts, current Set7")
        self.assertIn("[Pantrix] Set7 [Hunting kit] 3 entries, 7 items (current)", lines)
        self.assertIn("[Pantrix] Set9 [Hunting kit] 3 entries, 7 items", lines)
        self.send(b"pantrix undo", "[Pantrix] Undo: back to before the copy to Set9 [Hunting kit]")
        self.assertEqual(game.cmd("read setout 9")["name"], "")


if __name__ == "__main__":
    unittest.main()
