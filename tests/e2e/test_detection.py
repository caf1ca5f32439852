"""Start-up of the plug-in in the simulated host when things are not ready: the version gate, a
save that appears late, save data freed before detection. Each class is one host start (about a
minute each). The start-up lines of a normal start are checked in test_console (with a console
program listening) and test_hotkeys (without one)."""

import time
import unittest

from pantrix_e2e import Game

LOADING = "Pantrix loading..."
SLOT_1 = "[Pantrix] Loaded Save Slot 1"
READY = "[Pantrix] Ready..."


def crash_lines(game):
    return [t for t in game.log_texts() if "failed" in t or "error" in t.lower()]


class PlayerArrivesLater(unittest.TestCase):
    """Save data unreadable at first, then readable with the player absent, then present outside
    the playable stages, then in the last playable stage."""

    def test_detection_waits_for_the_data_and_the_player(self):
        with Game(console=False) as game:
            game.cmd("break savedata noaccess")
            game.cmd("player absent")
            game.wait_for_log(LOADING, timeout=30)
            # Past the first two detections: nothing can be read, nothing is logged, nothing ends.
            time.sleep(max(0.0, game.started_at + 55 - time.time()))
            self.assertTrue(game.alive())
            self.assertEqual(game.cmd("ping"), {"ok": True})
            self.assertNotIn(SLOT_1, game.log_texts())
            self.assertEqual(crash_lines(game), [])

            # Readable again: the slot is found at every attempt while the player is absent.
            game.cmd("break savedata readwrite")
            second = game.wait_for_log(SLOT_1, timeout=30, count=2)
            lines = game.log_lines()
            first = max(i for i in range(second) if lines[i].text == SLOT_1)
            # One 1000 ms wait and one 2000 ms detection at least between two attempts.
            self.assertGreaterEqual(lines[second].stamp - lines[first].stamp, 2.9)
            self.assertNotIn(READY, game.log_texts())

            # The player arrives outside the playable stages, below them and then above them: the
            # slot line goes on at every attempt, and no Ready. Two lines each, so that at least
            # one whole attempt saw the stage.
            game.cmd("stage 99")
            game.cmd("player present")
            for stage in (99, 901):
                game.cmd(f"stage {stage}")
                mark = len(game.log_lines())
                game.wait_for_log(SLOT_1, timeout=30, after=mark, count=2)
                self.assertNotIn(READY, game.log_texts(), f"stage {stage}")

            # The last playable stage: Ready right after an attempt's slot line.
            game.cmd("stage 900")
            mark = len(game.log_lines())
            ready = game.wait_for_log(READY, timeout=20, after=mark)
            self.assertEqual(game.log_lines()[ready - 1].text, SLOT_1)
            self.assertEqual(game.log_texts().count(READY), 1)
            self.assertEqual(game.quit(), 0)


class SaveDataFreedBeforeDetection(unittest.TestCase):
    def test_the_host_keeps_running_and_quits_cleanly(self):
        with Game(console=False) as game:
            game.cmd("break savedata free")
            game.wait_for_log(LOADING, timeout=30)
            # Several detections run against the released pages.
            time.sleep(max(0.0, game.started_at + 60 - time.time()))
            self.assertTrue(game.alive())
            self.assertEqual(game.cmd("ping"), {"ok": True})
            state = game.cmd("state")
            self.assertIsNone(state["counters"])
            texts = game.log_texts()
            self.assertEqual(texts.count(LOADING), 1)
            self.assertFalse(any(t.startswith("[Pantrix] Loaded Save Slot") for t in texts))
            self.assertNotIn(READY, texts)
            self.assertEqual(crash_lines(game), [])
            self.assertEqual(game.quit(), 0)


class WrongVersion(unittest.TestCase):
    def test_no_worker_starts(self):
        with Game(console=True, env={"THARNHOLD_VERSION": "4109180"}) as game:
            game.wait_for_log("Pantrix: Wrong version", timeout=30)
            # A worker would connect to the console after 5 s.
            self.assertFalse(game.console_connected(timeout=12))
            lines = [line for line in game.log_lines() if "Pantrix" in line.text]
            self.assertEqual([(line.level, line.text) for line in lines],
                             [(3, "Pantrix: Wrong version")])
            self.assertEqual(game.quit(), 0)


if __name__ == "__main__":
    unittest.main()
