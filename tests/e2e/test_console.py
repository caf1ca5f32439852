"""One game with the console program listening: the start-up lines and their spacing, commands
that wait on the link before the main loop, every console command in the live process, and a
reload of changed files. Every line the plug-in logs is checked, and every byte it sends.
One host start (about two minutes)."""

import json
import unittest

from live_steps import (CMD, CONNECTED, CREATE_SOCKET, EMPTY_SETOUT, END, FIRST_READY, HOME,
                        LOADING, READY, RELOAD, TOO_FAR, ConsoleStream, nearest_camp, form, id_counts,
                        is_refill_report, key_barrier, last_setout_line, padded, plugin_file,
                        plugin_lines, plugin_texts, refill_reports, slot_line, wait_for_line,
                        wait_for_reports, wire, write_plugin_file)
from pantrix_e2e import SAMPLE_PLUGINS, Game

F1, F2 = 0x70, 0x71

# A string where a number belongs, and one supply point of two numbers: each file read logs one
# line, which shows when and in what order the three files are read.
SETTINGS = '{"DefaultSetout": 3, "NoStock": true, "Range": "far"}'
SETTINGS_LINE = ("[Pantrix] Pantrix-config.json: Range is a string, not a number, "
                 "using the default 500")
SUPPLY_LINE = ("[Pantrix] StageCoordList.json: skipped 1 supply points that are not an array of "
               "three numbers, the first in stg150Camp")

# The host's demo setouts 0 to 3, and two more; every other setout is empty. The last one's name is
# UTF-8, as the game stores names: it must reach the log and the link byte for byte.
LAST_NAME = "\u03a9\u30e1\u30ac \u00fc\u00df \u88c5\u5099"
NAMES = {0: "Potions", 1: "Hunt", 2: "Traps", 3: "Ammo", 5: "Five", 79: LAST_NAME}


def report(setout):
    return form(setout, NAMES[setout]) if setout in NAMES else EMPTY_SETOUT


def supply_points():
    points = json.loads((SAMPLE_PLUGINS / "StageCoordList.json").read_text())
    points["stg150Camp"] = [[1, 2]]
    return json.dumps(points)


def invalid(current):
    return f"{CMD}Invalid Command -> change setout to last valid {current}"


# (what, bytes sent, lines logged before the barrier's reports, setout afterwards, file written).
# The setout before the first row is 5; DefaultSetout is 3. Ignored texts log nothing.
COMMANDS = [
    ("default", b"pantrix default", [f"{CMD}change setout to default 3", report(3)], 3, True),
    ("set 0", b"pantrix set 0", [f"{CMD}change setout to 0", report(0)], 0, True),
    ("set 79", b"pantrix set 79", [f"{CMD}change setout to 79", report(79)], 79, True),
    ("set 80", b"pantrix set 80", [f"{CMD}invalid setout number 80"], 79, False),
    ("set -1", b"pantrix set -1", [f"{CMD}invalid setout number -1"], 79, False),
    ("twelve digits", b"pantrix set 123456789012",
     [f"{CMD}invalid setout number 2147483647"], 79, False),
    ("letters", b"pantrix set abc", [f"{CMD}change setout to 0", report(0)], 0, True),
    ("number and line feed", b"pantrix set 5\n", [f"{CMD}change setout to 5", report(5)], 5,
     True),
    ("runs of blanks", b"pantrix   set   79", [f"{CMD}change setout to 79", report(79)], 79, True),
    ("words that begin with keyword and verb", b"pantrixes settle 0",
     [f"{CMD}change setout to 0", report(0)], 0, True),
    ("default and a line end", b"pantrix default\r\n",
     [f"{CMD}change setout to default 3", report(3)], 3, True),
    ("reload", b"pantrix reload", [RELOAD, SETTINGS_LINE, last_setout_line(3), SUPPLY_LINE], 3,
     False),
    ("keyword, blank, one letter", b"pantrix x", [invalid(3), report(3)], 3, False),
    ("capital verb", b"pantrix Set 0", [invalid(3), report(3)], 3, False),
    ("tab after the keyword", b"pantrix\tset 0", [invalid(3), report(3)], 3, False),
    ("keyword alone", b"pantrix", [], 3, False),
    ("keyword and a blank", b"pantrix ", [], 3, False),
    ("keyword and blanks only", b"pantrix      ", [], 3, False),
    ("set without a number", b"pantrix set   ", [], 3, False),
    ("capital keyword", b"Pantrix set 0", [], 3, False),
    ("set and reload in one receive", b"pantrix set 0pantrix reload",
     [f"{CMD}change setout to 0", report(0)], 0, True),
    ("empty setout", b"pantrix set 40", [f"{CMD}change setout to 40", EMPTY_SETOUT], 40, True),
]


class ConsoleSession(unittest.TestCase):
    def setUp(self):
        self.game = Game(console=True, files={
            "Pantrix-config.json": SETTINGS,
            "PantrixLastSet.log": "12",
            "StageCoordList.json": supply_points(),
        })
        self.addCleanup(self.game.close)
        self.stream = ConsoleStream(self.game)
        self.sent = []  # every echoed line so far, in order

    def expect_wire(self, texts):
        """The stream holds exactly the echoes of every line so far plus these."""
        self.sent += texts
        expected = wire(self.sent)
        self.stream.wait_for_length(len(expected))
        self.assertEqual(self.stream.data, expected)

    def last_setout(self):
        return plugin_file(self.game, "PantrixLastSet.log").read_bytes()

    def test_start_up_every_command_and_a_reload_of_changed_files(self):
        game = self.game
        for line in ("setout 5 name Five", "setout 5 items 1:1", f"setout 79 name {LAST_NAME}",
                     "setout 79 items 2:2"):
            game.cmd(line)
        self.assertTrue(game.console_connected(timeout=60), "the plug-in did not connect")
        # Waits on the link until the main loop's first pass takes both in one receive.
        game.console_send(b"pantrix set 5\npantrix reload")
        ready = game.wait_for_log(READY, timeout=FIRST_READY)
        with self.subTest("start-up"):
            self.check_start_up(ready)
        with self.subTest("commands"):
            self.check_commands()
        with self.subTest("reload of changed files"):
            self.check_reload_of_changed_files()
        self.assertEqual({line.level for line in plugin_lines(game)}, {1})
        self.assertEqual(game.quit(), 0)

    def check_start_up(self, ready):
        game = self.game
        key_barrier(game, ready, 1)
        lines = plugin_lines(game)
        self.assertEqual([line.text for line in lines], [
            LOADING, CREATE_SOCKET, CONNECTED, slot_line(1), READY,
            # LoadConfiguration: settings, last setout, supply points.
            SETTINGS_LINE, last_setout_line(12), SUPPLY_LINE,
            # The first pass: only the first of the two commands.
            f"{CMD}change setout to 5", report(5), report(5), report(5)])
        stamp = {line.text: line.stamp for line in lines[:5]}
        # The plug-in's own waits: 5 s before the link, 40 s and a 2 s detection after it.
        # Generous upper bounds: this is about the order of events, not their speed.
        self.assertTrue(4.5 <= stamp[CREATE_SOCKET] - stamp[LOADING] <= 30, stamp)
        self.assertTrue(0 <= stamp[CONNECTED] - stamp[CREATE_SOCKET] <= 10, stamp)
        self.assertTrue(41.5 <= stamp[slot_line(1)] - stamp[CONNECTED] <= 90, stamp)
        self.assertTrue(0 <= stamp[READY] - stamp[slot_line(1)] <= 10, stamp)
        self.assertTrue(0 <= lines[7].stamp - stamp[READY] <= 10, stamp)
        self.assertEqual(self.last_setout(), b"5")
        self.expect_wire([report(5)] * 3)

    def check_commands(self):
        game = self.game
        current = 5
        last_file = plugin_file(game, "PantrixLastSet.log")
        for what, data, lines, after, writes in COMMANDS:
            with self.subTest(what):
                # A line end the plug-in never writes: the file is rewritten only if it loses it.
                last_file.write_bytes(f"{current}\n".encode())
                mark = len(game.log_lines())
                game.console_send(data)
                if lines:
                    wait_for_line(game, lines[0], after=mark)
                key_barrier(game, mark, sum(map(is_refill_report, lines)))
                expected = lines + [report(after)] * 2
                self.assertEqual(plugin_texts(game, mark), expected)
                self.assertEqual(last_file.read_bytes(),
                                 str(after).encode() if writes else f"{current}\n".encode())
                self.expect_wire(expected)
                current = after

    def no_more_reports(self, mark, count):
        """A key that should do nothing did nothing: no report beyond `count` turns up while the
        worker runs a few more passes."""
        with self.assertRaises(TimeoutError):
            wait_for_reports(self.game, mark, count + 1, timeout=3)

    def check_reload_of_changed_files(self):
        game = self.game
        self.assertEqual(self.last_setout(), b"40")
        write_plugin_file(game, "Pantrix-config.json", json.dumps({
            "KeyPantrix": F1, "KeyPantrixDefault": F2, "DefaultSetout": 79, "NoStock": False,
            "Range": 100}))
        write_plugin_file(game, "StageCoordList.json", '{"stg105Camp": [[9000, 35.5, -800]]}')
        write_plugin_file(game, "PantrixLastSet.log", "0")
        game.cmd("carried 1:1 50:5")
        game.cmd("storage 1:50 2:20 3:30")
        storage = game.cmd("read storage")

        mark = len(game.log_lines())
        game.console_send(b"pantrix reload")
        # No more lines about the settings or the supply points: both files were read again.
        wait_for_line(game, last_setout_line(0), after=mark)
        self.assertEqual(plugin_texts(game, mark), [RELOAD, last_setout_line(0)])
        self.expect_wire([RELOAD])

        # Still at the old camp: the new supply point is 7750 away. The old keys do nothing.
        mark = len(game.log_lines())
        game.cmd(f"key tap {END}")
        game.cmd(f"key tap {HOME}")
        key_barrier(game, mark, 0, key=F1)
        self.no_more_reports(mark, 2)
        far = [TOO_FAR, nearest_camp(105, 7750, 100)]
        self.assertEqual(plugin_texts(game, mark), far * 2)
        self.assertEqual(game.cmd("read storage"), storage)
        self.assertEqual(self.last_setout(), b"0")
        self.expect_wire(far * 2)

        # 50 from the new point, inside the new Range: setout 0, and the stock is settled again.
        game.cmd("position 9050 35.5 -800")
        mark = len(game.log_lines())
        game.cmd(f"key tap {END}")
        game.cmd(f"key tap {HOME}")
        key_barrier(game, mark, 0, key=F1)
        self.no_more_reports(mark, 2)
        self.assertEqual(plugin_texts(game, mark),
                         ["[Pantrix] NewItem 50 c 5", report(0), report(0)])
        self.assertEqual(id_counts(game.cmd("read storage"), "storage")[:5],
                         [(1, 41), (2, 15), (3, 27), (50, 5), (0, 0)])
        self.assertEqual(id_counts(game.cmd("read carried"), "carried"),
                         padded([(1, 10), (2, 5), (3, 3)], 40))
        self.assertEqual(self.last_setout(), b"0")
        self.expect_wire([report(0), report(0)])

        # 150 away: out of the new Range, though within the old one.
        game.cmd("position 9150 35.5 -800")
        mark = len(game.log_lines())
        key_barrier(game, mark, 0, key=F1)
        far = [TOO_FAR, nearest_camp(105, 150, 100)]
        self.assertEqual(plugin_texts(game, mark), far * 2)
        self.expect_wire(far * 2)

        # The new default key chooses the new DefaultSetout.
        game.cmd("position 9050 35.5 -800")
        mark = len(game.log_lines())
        key_barrier(game, mark, 0, key=F2)
        self.assertEqual(plugin_texts(game, mark), [report(79), report(79)])
        self.assertEqual(self.last_setout(), b"79")
        self.assertEqual(id_counts(game.cmd("read carried"), "carried"), padded([(2, 2)], 40))
        self.assertEqual(id_counts(game.cmd("read storage"), "storage")[:4],
                         [(1, 51), (2, 18), (3, 30), (50, 5)])
        self.expect_wire([report(79), report(79)])
        self.assertEqual(refill_reports(game, mark), [report(79)] * 2)


if __name__ == "__main__":
    unittest.main()
