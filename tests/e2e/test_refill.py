"""The main use in the simulated game: hotkeys and console commands refill the carried items from a
setout, settle storage, respect the supply point rule, and echo results to the console program.
One host start for all of it (about a minute)."""

import time
import unittest

from pantrix_e2e import Game

READY = "[Pantrix] Ready..."
END, HOME = 35, 36
NEAR_CAMP = "position 1250 35.5 -800"     # within 500 of the first stg105Camp point
FAR_AWAY = "position 9000 35.5 -800"


class ConsoleStream:
    """The bytes the plug-in sent to the console side, gathered across reads."""

    def __init__(self, game):
        self.game = game
        self.data = b""

    def wait_for(self, expected, timeout=20):
        deadline = time.time() + timeout
        while expected not in self.data:
            left = deadline - time.time()
            if left <= 0:
                raise TimeoutError(f"{expected!r} not received; got {self.data!r}")
            try:
                chunk = self.game.console_recv(timeout=left)
            except TimeoutError:
                continue
            if not chunk:
                raise RuntimeError(f"the plug-in closed the link; got {self.data!r}")
            self.data += chunk


def entries(reply, key, count=None):
    """[(id, count)] of a read reply, without the untouched bytes."""
    items = [(item[0], item[1]) for item in reply[key]]
    return items[:count] if count else items


class RefillInTheGame(unittest.TestCase):
    def test_keys_and_console_commands_refill(self):
        config = '{"DefaultSetout": 2, "Range": 500}'
        with Game(console=True, files={"Pantrix-config.json": config}) as game:
            game.cmd("stage 105")
            game.cmd(NEAR_CAMP)
            game.cmd("setout 0 name Potions")
            game.cmd("setout 0 items 1:5 2:3")
            game.cmd("setout 0 tail 0x10")
            game.cmd("setout 2 name Traps")
            game.cmd("setout 2 items 4:2 5:1")
            game.cmd("setout 3 name Ammo")
            game.cmd("setout 3 items 9:30")
            game.cmd("carried 1:2 7:4")
            game.cmd("storage 1:10 2:1 9:100 4:50 5:50")
            stream = ConsoleStream(game)
            self.assertTrue(game.console_connected(timeout=60), "the plug-in did not connect")
            game.wait_for_log(READY, timeout=120)
            game.wait_for_log("[Pantrix] NO PantrixLastSet.log", timeout=10)
            last_setout = game.folder / "nativePC" / "plugins" / "PantrixLastSet.log"

            # End: setout 0. Item 1: storage 10 - 3 = 7; item 2 (storage 1, 3 asked) empties its
            # entry; item 7 (carried 4, not in the setout) goes to the first free entry.
            game.cmd(f"key tap {END}")
            stream.wait_for(b"console [Pantrix] Pantrix form Set0 [Potions]")
            game.wait_for_log("[Pantrix] Pantrix form Set0 [Potions]", timeout=10)
            self.assertIn("[Pantrix] NewItem 7 c 4", game.log_texts())
            self.assertEqual(entries(game.cmd("read carried"), "carried", 3),
                             [(1, 5), (2, 3), (0, 0)])
            self.assertEqual(entries(game.cmd("read storage"), "storage", 5),
                             [(1, 7), (7, 4), (9, 100), (4, 50), (5, 50)])
            self.assertEqual(game.cmd("read tail")["tail"], "10" * 896)
            self.assertEqual(last_setout.read_bytes(), b"0", "the refill key writes no file")

            # Home: the default setout becomes current, is saved, and is refilled.
            game.cmd(f"key tap {HOME}")
            stream.wait_for(b"console [Pantrix] Pantrix form Set2 [Traps]")
            self.assertEqual(last_setout.read_bytes(), b"2")
            self.assertEqual(entries(game.cmd("read carried"), "carried", 3),
                             [(4, 2), (5, 1), (0, 0)])

            # Far from every supply point of stage 105: refused, memory unchanged.
            carried = game.cmd("read carried")
            storage = game.cmd("read storage")
            game.cmd(FAR_AWAY)
            game.cmd(f"key tap {END}")
            stream.wait_for(b"console [Pantrix] Too far away from supply point")
            self.assertEqual(game.cmd("read carried"), carried)
            self.assertEqual(game.cmd("read storage"), storage)

            # A console command chooses setout 3.
            game.cmd(NEAR_CAMP)
            game.console_send(b"pantrix set 3")
            stream.wait_for(b"console [Pantrix] Pantrix form Set3 [Ammo]")
            self.assertIn("[Pantrix] [Console] change setout to 3", game.log_texts())
            self.assertEqual(last_setout.read_bytes(), b"3")
            self.assertEqual(entries(game.cmd("read carried"), "carried", 2), [(9, 30), (0, 0)])

            # Reload is echoed and refills nothing; an empty setout is reported.
            game.console_send(b"pantrix reload")
            stream.wait_for(b"console [Pantrix] [Console] Reoload Plugin")
            game.wait_for_log("[Pantrix] PantrixLastSet 3", timeout=10)
            game.console_send(b"pantrix set 40")
            stream.wait_for(b"console [Pantrix] setout is empty")
            self.assertEqual(entries(game.cmd("read carried"), "carried", 2), [(9, 30), (0, 0)])

            # Every report went over the wire as "console " + message, back to back.
            self.assertTrue(stream.data.startswith(b"console [Pantrix] Pantrix form Set0 [Potions]"))
            self.assertEqual(stream.data.count(b"console "), 6)
            self.assertEqual(game.quit(), 0)


if __name__ == "__main__":
    unittest.main()
