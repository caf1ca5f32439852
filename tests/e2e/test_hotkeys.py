"""One game without a console program: the start-up lines and their spacing, both hotkeys, a held
key, both keys in one press, the default key on the default setout, and the last setout file read
back after a restart. Two host starts (about two and a half minutes). Then keys and a pad chord
pressed with another program's window in front, on a desktop of the game's own, and the game
brought back at several moments: what acts, counted over rounds (one host start, about three
minutes); the figures go to focus-figures.txt in the build folder."""

import os
import socket
import time
import unittest
from pathlib import Path

from live_steps import (CREATE_SOCKET, END, FIRST_READY, HOME, LOADING, NO_LAST_SETOUT,
                        NOT_CONNECTED, READY, form, id_counts, last_setout_line, padded,
                        plugin_file, plugin_lines, plugin_texts, refill_reports, slot_line,
                        wait_for_reports, write_plugin_file)
from pantrix_e2e import CONSOLE_PORT, Game

POTIONS = form(0, "Potions")  # the host's demo setout 0: items 1x10, 2x5, 3x3
SIX = form(6, "Six")
SIX_ITEMS = [(4, 1), (5, 2)]


def wait_for_quiet(game, after, settled, quiet=1.5, timeout=30):
    """Waits until the refill reports from index `after` on are `settled` and none has been added
    for `quiet` seconds; returns them. Only for keys whose last refill cannot be told apart."""
    deadline = time.time() + timeout
    reports = refill_reports(game, after)
    still_since = time.time()
    while not settled(reports) or time.time() - still_since < quiet:
        if time.time() > deadline:
            raise TimeoutError(f"refills did not settle: {reports}")
        time.sleep(0.2)
        now = refill_reports(game, after)
        if now != reports:
            reports, still_since = now, time.time()
    return reports


class HotkeysWithoutConsole(unittest.TestCase):
    def setUp(self):
        # NoStock keeps the item lines out: the log then holds only what the keys cause.
        self.game = Game(console=False,
                         files={"Pantrix-config.json": '{"DefaultSetout": 6, "NoStock": true}'})
        self.addCleanup(self.game.close)
        self.late_console = None

    def tearDown(self):
        if self.late_console:
            self.late_console.close()

    def set_up_setout_6(self):
        self.game.cmd("setout 6 name Six")
        self.game.cmd("setout 6 items " + " ".join(f"{i}:{c}" for i, c in SIX_ITEMS))

    def last_setout(self):
        return plugin_file(self.game, "PantrixLastSet.log").read_bytes()

    def carried(self):
        return id_counts(self.game.cmd("read carried"), "carried")

    def test_hotkeys_refill_and_the_chosen_setout_survives_a_restart(self):
        game = self.game
        self.set_up_setout_6()
        game.wait_for_log(NOT_CONNECTED, timeout=60)
        # A console program that starts after the plug-in's one attempt is never contacted.
        self.late_console = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.late_console.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.late_console.bind(("127.0.0.1", CONSOLE_PORT))
        self.late_console.listen(1)
        game.wait_for_log(NO_LAST_SETOUT, timeout=FIRST_READY)

        lines = plugin_lines(game)
        self.assertEqual([line.text for line in lines],
                         [LOADING, CREATE_SOCKET, NOT_CONNECTED, slot_line(1), READY,
                          NO_LAST_SETOUT])
        stamp = {line.text: line.stamp for line in lines}
        # The plug-in's own waits; generous upper bounds, this is about order, not speed.
        self.assertTrue(4.5 <= stamp[CREATE_SOCKET] - stamp[LOADING] <= 30, stamp)
        self.assertTrue(0 <= stamp[NOT_CONNECTED] - stamp[CREATE_SOCKET] <= 10, stamp)
        self.assertTrue(41.5 <= stamp[slot_line(1)] - stamp[NOT_CONNECTED] <= 90, stamp)
        self.assertTrue(0 <= stamp[READY] - stamp[slot_line(1)] <= 10, stamp)
        self.assertTrue(0 <= stamp[NO_LAST_SETOUT] - stamp[READY] <= 10, stamp)
        # The load creates the missing file just after its line.
        deadline = time.time() + 10
        last_file = plugin_file(game, "PantrixLastSet.log")
        while not last_file.exists() or last_file.read_bytes() != b"0":
            self.assertLess(time.time(), deadline, "the missing file was not created")
            time.sleep(0.1)

        with self.subTest("refill key"):
            # The refill key writes no file: a value it would never write stays.
            write_plugin_file(game, "PantrixLastSet.log", "42")
            storage = game.cmd("read storage")
            mark = len(game.log_lines())
            game.cmd(f"key tap {END}")
            wait_for_reports(game, mark, 1)
            self.assertEqual(plugin_texts(game, mark), [POTIONS])
            self.assertEqual(self.carried(), padded([(1, 10), (2, 5), (3, 3)], 40))
            self.assertEqual(game.cmd("read storage"), storage, "NoStock is on")
            self.assertEqual(self.last_setout(), b"42")

        with self.subTest("held refill key"):
            mark = len(game.log_lines())
            game.cmd(f"key down {END}")
            time.sleep(2)
            game.cmd(f"key up {END}")
            # Then both keys in one press: the default key comes first in every pass, so even the
            # refill key's refill applies the default setout, and every report after the held
            # key's names setout 6.
            game.cmd(f"key down {HOME}")
            game.cmd(f"key down {END}")
            game.cmd(f"key up {HOME}")
            game.cmd(f"key up {END}")
            wait_for_quiet(game, mark, settled=lambda reports: reports.count(SIX) >= 2)
            texts = plugin_texts(game, mark)
            held = texts.count(POTIONS)
            # About five a second for two seconds; a loose band, this counts behaviour.
            self.assertTrue(3 <= held <= 14, texts)
            self.assertEqual(texts, [POTIONS] * held + [SIX] * (len(texts) - held))

        with self.subTest("both keys"):
            both = [line for line in plugin_lines(game, mark) if line.text == SIX]
            # Two refills for one press of both keys: one by each key, close together.
            self.assertTrue(2 <= len(both) <= 4, [line.text for line in both])
            self.assertLess(both[1].stamp - both[0].stamp, 1.5)
            self.assertEqual(self.last_setout(), b"6")
            self.assertEqual(self.carried(), padded(SIX_ITEMS, 40))

        with self.subTest("default key on the default setout"):
            write_plugin_file(game, "PantrixLastSet.log", "99")
            game.cmd("carried 1:1")
            mark = len(game.log_lines())
            game.cmd(f"key tap {HOME}")
            wait_for_reports(game, mark, 1)
            self.assertEqual(plugin_texts(game, mark), [SIX])
            self.assertEqual(self.last_setout(), b"6")
            self.assertEqual(self.carried(), padded(SIX_ITEMS, 40))

        with self.subTest("no late console connection"):
            self.late_console.setblocking(False)
            with self.assertRaises(BlockingIOError):
                self.late_console.accept()
        self.late_console.close()
        self.late_console = None

        with self.subTest("restart"):
            # Another default setout: the refill key must take the number from the file.
            write_plugin_file(game, "Pantrix-config.json", '{"DefaultSetout": 2, "NoStock": true}')
            mark = len(game.log_lines())
            game.restart()
            self.set_up_setout_6()
            ready = game.wait_for_log(last_setout_line(6), timeout=FIRST_READY, after=mark)
            self.assertEqual(plugin_texts(game, mark),
                             [LOADING, CREATE_SOCKET, NOT_CONNECTED, slot_line(1), READY,
                              last_setout_line(6)])
            self.assertEqual(self.carried()[:2], [(1, 4), (13, 1)], "the host starts afresh")
            game.cmd(f"key tap {END}")
            wait_for_reports(game, ready, 1)
            self.assertEqual(plugin_texts(game, ready + 1), [SIX])
            self.assertEqual(self.carried(), padded(SIX_ITEMS, 40))
            self.assertEqual(self.last_setout(), b"6")

        self.assertEqual({line.level for line in plugin_lines(game)}, {1})
        self.assertEqual(game.quit(), 0)


UNDO_KEY = 0x08
TRAPS = form(2, "Traps")
BACK_A = 0x1020


def is_undo_line(text):
    return text.startswith(("[Pantrix] Undo", "[Pantrix] Nothing to undo"))


class KeysTypedIntoAnotherProgram(unittest.TestCase):
    """Setout 2 current, the undo key Backspace and the pad chord Back+A for setout 2; the game on
    a desktop of its own, so that moving the window in front touches no other game."""

    def setUp(self):
        self.game = Game(console=False, own_desktop=True, pad_library=True,
                         files={"Pantrix-config.json":
                                '{"NoStock": true, "KeyPantrixUndo": 8, "PadSetouts": '
                                '{"Back+A": 2}}',
                                "PantrixLastSet.log": "2"})
        self.addCleanup(self.game.close)
        self.figures = []

    def tearDown(self):
        out = Path(os.environ.get("PANTRIX_E2E_OUT", "."))
        (out / "focus-figures.txt").write_text("".join(f"{line}\n" for line in self.figures))
        print("\n".join(self.figures))

    def rounds(self, name, count, play, acts=lambda text: is_undo_line(text) or
               text.startswith("[Pantrix] Pantrix form Set")):
        """Plays `count` rounds, each from the game in front and nothing held; returns in how many
        a line that `acts` picks was written, and notes the figure."""
        game = self.game
        acting = 0
        for _ in range(count):
            self.assertEqual(game.front("game"), "game")
            time.sleep(0.3)
            mark = len(game.log_texts())
            play()
            time.sleep(0.6)  # six passes
            acting += any(acts(text) for text in game.log_texts()[mark:])
        self.figures.append(f"{name}: acted in {acting} of {count} rounds")
        return acting

    def test_a_press_acts_only_if_it_began_with_the_game_in_front(self):
        game = self.game
        game.cmd("pad 0 0")
        game.wait_for_log("[Pantrix] [Pad] using gamepad 0", timeout=FIRST_READY)
        self.assertEqual(game.front("game"), "game")
        mark = len(game.log_texts())
        game.cmd(f"key tap {END}")
        self.assertEqual(wait_for_reports(game, mark, 1), [TRAPS])

        def undo_during_a_refill():
            # Home held refills every other 100 ms; the other program comes in front meanwhile
            # and Backspace is typed there, often while a refill of Home's runs.
            game.cmd(f"key down {HOME}")
            time.sleep(0.45)
            game.front("other")
            game.cmd(f"key tap {UNDO_KEY}")
            game.cmd(f"key up {HOME}")

        self.assertEqual(self.rounds("Backspace typed elsewhere during a refill of Home's", 10,
                                     undo_during_a_refill, acts=is_undo_line), 0)

        def held_into_the_game(before_front):
            def play():
                game.front("other")
                game.cmd(f"key down {END}")
                time.sleep(before_front)
                game.front("game")
                time.sleep(0.5)
                game.cmd(f"key up {END}")
            return play

        self.assertEqual(self.rounds("End held elsewhere for 0.4 s, then 0.5 s in the game", 5,
                                     held_into_the_game(0.4)), 0)
        self.rounds("End held elsewhere, the game in front at once, then 0.5 s", 5,
                    held_into_the_game(0))

        def tapped_then_game(gap):
            def play():
                game.front("other")
                game.cmd(f"key tap {END}")
                time.sleep(gap)
                game.front("game")
            return play

        for gap in (0, 0.03, 0.09):
            self.rounds(f"End tapped elsewhere, the game in front {gap * 1000:.0f} ms later", 10,
                        tapped_then_game(gap))
        self.assertEqual(self.rounds("End tapped elsewhere, the game in front 300 ms later", 10,
                                     tapped_then_game(0.3)), 0)

        def pad_held_into_the_game():
            game.front("other")
            game.cmd(f"pad 0 {BACK_A}")
            time.sleep(0.4)
            game.front("game")
            time.sleep(0.5)
            game.cmd("pad 0 0")

        self.assertEqual(self.rounds("Back+A held elsewhere for 0.4 s, then 0.5 s in the game", 5,
                                     pad_held_into_the_game), 0)

        # The pad is read once a pass: what a short press costs, as figures only.
        def pad_press(seconds):
            def play():
                game.cmd(f"pad 0 {BACK_A}")
                time.sleep(seconds)
                game.cmd("pad 0 0")
            return play

        for seconds in (0.03, 0.06, 0.15):
            self.rounds(f"Back+A pressed {seconds * 1000:.0f} ms in the game", 10,
                        pad_press(seconds))

        # In the game the same presses act, and the game's own queue of pad presses keeps every
        # press and release: the plug-in takes none of them.
        game.cmd("pad 0 queue")
        mark = len(game.log_texts())
        game.cmd(f"pad 0 {BACK_A}")
        wait_for_reports(game, mark, 1)
        game.cmd("pad 0 0")
        presses = game.cmd("pad 0 queue")["presses"]
        self.assertEqual(presses, [[0x5815, True], [0x5800, True], [0x5815, False],
                                   [0x5800, False]])
        mark = len(game.log_texts())
        game.cmd(f"key down {END}")
        wait_for_reports(game, mark, 1)
        game.cmd(f"key up {END}")


if __name__ == "__main__":
    unittest.main()
