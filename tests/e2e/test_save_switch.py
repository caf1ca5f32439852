"""One game whose player goes to another save and back: the refill key and a console command each
refill the save being played (the one the game last moved on, also right after the switch and
after a pause), and leave every other save byte for byte as it was; at the title screen nothing is
written. A second game with AutoRefill: save 1 played at a camp, the title screen, save 2 loaded
at its camp with its counter starting late: nothing is written until save 2 is seen moving, then
the arrival refills save 2 once, and save 1 is never written again. One host start each (about a
minute and a half)."""

import time
import unittest

from live_steps import (CMD, END, FIRST_READY, READY, form, id_counts, is_refill_report, padded,
                        plugin_texts, slot_line, wait_for_line, wait_for_reports)
from pantrix_e2e import Game

# The host's setout 2 in save 2 and setout 3 in save 1 (tools/host-sim/README.md).
TRAPS_2 = [(307, 2), (308, 2), (309, 10)]
AMMO = [(10, 99), (11, 99), (12, 50)]
NOT_KNOWN = "[Pantrix] Save in play not known yet, refill skipped"
ARRIVED = "[Pantrix] Arrived at camp: "
POTIONS_2 = [(301, 10), (302, 5), (303, 3)]  # save 2's setout 0
# Play on the new save this long before the key: the save left behind moved on only a moment ago.
SWITCH_SECONDS = 1
# A pause in a menu after the switch: no save moves on, the save in play stays the one played last.
PAUSE_SECONDS = 3


def slot_and_refill_lines(game, after):
    return [t for t in plugin_texts(game, after)
            if t.startswith("[Pantrix] Loaded Save Slot") or is_refill_report(t)]


class SaveSwitch(unittest.TestCase):
    def setUp(self):
        # Storage is settled (NoStock off), so that its writes too must land in the right save.
        self.game = Game(console=True, files={"PantrixLastSet.log": "2"})
        self.addCleanup(self.game.close)

    def record(self, slot):
        return self.game.cmd(f"read record {slot}")["hash"]

    def carried(self):
        """The carried items of the save the last `slot` command chose."""
        return id_counts(self.game.cmd("read carried"), "carried")

    def test_refills_follow_the_player_to_the_save_being_played(self):
        game = self.game
        self.assertTrue(game.console_connected(timeout=60), "the plug-in did not connect")
        ready = game.wait_for_log(READY, timeout=FIRST_READY)
        self.assertEqual(game.log_texts()[ready - 1], slot_line(1))
        save0, save1 = self.record(0), self.record(1)

        # The player goes to save 2 (the switch is told as soon as it is seen) and presses End a
        # second later: End refills save 2 from its own setout 2.
        mark = len(game.log_lines())
        game.cmd("slot 2")
        time.sleep(SWITCH_SECONDS)
        game.cmd(f"key tap {END}")
        self.assertEqual(wait_for_reports(game, mark, 1), [form(2, "Traps 2")])
        time.sleep(1)  # a second report, had there been one, would show by now
        self.assertEqual(slot_and_refill_lines(game, mark), [slot_line(2), form(2, "Traps 2")])
        self.assertEqual(self.carried(), padded(TRAPS_2, 40))
        self.assertEqual(self.record(1), save1, "save 1 changed")
        self.assertEqual(self.record(0), save0, "save 0 changed")
        save2 = self.record(2)

        # Back to save 1, then a pause in which no save moves on: a console command refills save 1.
        mark = len(game.log_lines())
        game.cmd("slot 1")
        time.sleep(SWITCH_SECONDS)
        game.cmd("slot none")
        time.sleep(PAUSE_SECONDS)
        game.console_send(b"pantrix set 3")
        self.assertEqual(wait_for_reports(game, mark, 1), [form(3, "Ammo")])
        time.sleep(1)
        texts = plugin_texts(game, mark)
        self.assertEqual(texts[:2], [slot_line(1), f"{CMD}change setout to 3"])
        self.assertEqual(slot_and_refill_lines(game, mark), [slot_line(1), form(3, "Ammo")])
        self.assertEqual(self.carried(), padded(AMMO, 40))
        self.assertEqual(self.record(2), save2, "save 2 changed")
        self.assertEqual(self.record(0), save0, "save 0 changed")
        save1 = self.record(1)

        # Back at the title screen: the save in play is forgotten; End writes nothing and says why.
        game.cmd("player absent")
        mark = len(game.log_lines())
        game.cmd(f"key tap {END}")
        wait_for_line(game, NOT_KNOWN, mark)
        time.sleep(1)
        self.assertEqual(slot_and_refill_lines(game, mark), [])
        self.assertEqual([self.record(slot) for slot in range(3)], [save0, save1, save2])
        self.assertEqual(game.quit(), 0)


class TitleScreen(unittest.TestCase):
    def setUp(self):
        self.game = Game(console=True,
                         files={"Pantrix-config.json": '{"AutoRefill": true, "NoStock": true}'})
        self.addCleanup(self.game.close)

    def test_a_save_loaded_from_the_title_screen_is_written_only_once_seen_moving(self):
        game = self.game
        self.assertTrue(game.console_connected(timeout=60), "the plug-in did not connect")
        arrived_1 = ARRIVED + form(0, "Potions")[len("[Pantrix] "):]
        game.wait_for_log(arrived_1, timeout=FIRST_READY)
        received = game.console_read_until(b"", lambda d: arrived_1.encode() in d, timeout=10)
        save1 = game.cmd("read record 1")["hash"]

        # The title screen for 6 s, then save 2 loaded straight into its camp: the player object
        # is back, but save 2's counter starts moving only 1.5 s later. End meanwhile, and the
        # arrival, write nothing and say why.
        game.cmd("player absent")
        game.cmd("slot none")
        time.sleep(6)
        mark = len(game.log_lines())
        game.cmd("player present")
        time.sleep(0.5)
        game.cmd(f"key tap {END}")
        wait_for_line(game, NOT_KNOWN, mark)
        time.sleep(1)
        self.assertEqual(game.cmd("read record 1")["hash"], save1, "save 1 changed")
        game.cmd("slot 2")
        arrived_2 = ARRIVED + form(0, "Potions 2")[len("[Pantrix] "):]
        game.wait_for_log(arrived_2, timeout=10, after=mark)
        time.sleep(1)  # a second refill, had there been one, would show by now
        texts = plugin_texts(game, mark)
        self.assertEqual(texts, [ARRIVED + NOT_KNOWN[len("[Pantrix] "):], NOT_KNOWN,
                                 slot_line(2), arrived_2])
        self.assertEqual(id_counts(game.cmd("read carried"), "carried"), padded(POTIONS_2, 40))
        self.assertEqual(game.cmd("read record 1")["hash"], save1, "save 1 changed")

        # End now refills save 2 (already as its setout: nothing changes), never save 1; the
        # console was told which save is in play.
        mark = len(game.log_lines())
        game.cmd(f"key tap {END}")
        self.assertEqual(wait_for_reports(game, mark, 1), [form(0, "Potions 2")])
        self.assertEqual(game.cmd("read record 1")["hash"], save1, "save 1 changed")
        end_report = ("console " + form(0, "Potions 2")).encode()
        received = game.console_read_until(received, lambda d: d.endswith(end_report), timeout=10)
        self.assertIn(b"console " + slot_line(2).encode() + b"console " + arrived_2.encode(),
                      received)
        self.assertEqual(game.quit(), 0)


if __name__ == "__main__":
    unittest.main()
