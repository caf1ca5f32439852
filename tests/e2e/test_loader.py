"""The plug-in under a loader that calls Load itself and unloads the plug-in as soon as Load
returns false, as a loader may: the worker must run on, in code that stays mapped. The loader's
threshold is 2 meanwhile, so every line of the plug-in (level 1) is emitted with nothing in it.
One host start (about a minute)."""

import time
import unittest

from live_steps import END, FIRST_READY, id_counts
from pantrix_e2e import Game

# Lines a normal start without a console program writes up to the end of the first
# LoadConfiguration: loading, create socket, failed, slot, ready, no last setout file.
START_UP_LINES = 6
POTIONS = [(1, 10), (2, 5), (3, 3)]  # the host's demo setout 0, the current setout


def plugin_lines(game):
    """The plug-in's lines: every level-1 line that is not the loader's own."""
    return [line for line in game.log_lines() if not line.text.startswith("[loader]")]


class LoaderUnloadsThePlugin(unittest.TestCase):
    def test_the_worker_runs_on_and_end_refills(self):
        env = {"LOADER_CALL_LOAD": "unload", "LOADER_MIN_LOG_LEVEL": "2"}
        with Game(console=False, env=env,
                  files={"Pantrix-config.json": '{"LimitRange": false}'}) as game:
            deadline = time.time() + 30
            while not any("unload" in t.lower() for t in game.log_texts()):
                self.assertLess(time.time(), deadline, game.log_texts())
                time.sleep(0.2)
            loader_lines = [t for t in game.log_texts() if t.startswith("[loader]")]
            self.assertTrue(any("returned false" in t for t in loader_lines), loader_lines)

            deadline = time.time() + FIRST_READY
            while len(plugin_lines(game)) < START_UP_LINES:
                self.assertTrue(game.alive(), "the game ended")
                self.assertLess(time.time(), deadline, game.log_texts())
                time.sleep(0.5)
            # Below the threshold: every line is emitted, nothing is inserted.
            self.assertEqual({(line.level, line.text) for line in plugin_lines(game)}, {(1, "")})

            before = len(plugin_lines(game))
            reply = game.cmd(f"key tap {END} watch 5000")
            self.assertIsNotNone(reply["changedAfterMs"], "End did not refill")
            self.assertEqual([e for e in id_counts(game.cmd("read carried"), "carried")
                              if e[0] != 0], POTIONS)
            deadline = time.time() + 10
            while len(plugin_lines(game)) == before:
                self.assertLess(time.time(), deadline, "the refill wrote no line")
                time.sleep(0.2)
            self.assertEqual(game.cmd("ping"), {"ok": True})
            self.assertEqual(game.quit(), 0)


if __name__ == "__main__":
    unittest.main()
