"""Start-up of the plug-in in the simulated host: the version gate, save slot detection and
quitting while the worker runs. Each class is one host start (about a minute each)."""

import time
import unittest

from pantrix_e2e import Game

LOADING = "Pantrix loading..."
SLOT_1 = "[Pantrix] Loaded Save Slot 1"
READY = "[Pantrix] Ready..."
# Before detection: 5 s + 40 s of the plug-in's waits, plus room on a loaded machine.
FIRST_DETECTION = 120


def crash_lines(game):
    return [t for t in game.log_texts() if "failed" in t or "error" in t.lower()]


class PlayedSaveIsDetected(unittest.TestCase):
    """Demo state: slot 1 advancing, player present, stage 105, console listening."""

    def test_slot_line_then_ready_and_quit_while_the_worker_runs(self):
        with Game(console=True) as game:
            self.assertTrue(game.console_connected(timeout=60), "the plug-in did not connect")
            ready = game.wait_for_log(READY, timeout=FIRST_DETECTION)
            lines = game.log_lines()
            loading = [line for line in lines if line.text == LOADING]
            self.assertEqual(len(loading), 1)
            self.assertEqual(loading[0].level, 1)
            slot = [i for i, line in enumerate(lines) if line.text == SLOT_1]
            self.assertEqual(len(slot), 1, game.log_texts())
            self.assertLess(slot[0], ready)
            self.assertEqual(lines[slot[0]].level, 1)
            self.assertEqual(lines[ready].level, 1)
            self.assertFalse(any(t.startswith("[Pantrix] Loaded Save Slot ") and t != SLOT_1
                                 for t in game.log_texts()))
            # The worker is in its main loop now; the host still quits cleanly around it.
            self.assertEqual(game.cmd("ping"), {"ok": True})
            self.assertEqual(game.quit(), 0)


class PlayerArrivesLater(unittest.TestCase):
    """Save data unreadable at first, then readable with the player absent, then present."""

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

            game.cmd("player present")
            present_at = len(game.log_lines())
            ready = game.wait_for_log(READY, timeout=20, after=present_at)
            self.assertEqual(game.log_lines()[ready - 1].text, SLOT_1)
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
