"""Refills whose writes are cut off halfway: the host re-protects its save data read-only and back
again in a tight loop (as fast as it can until a refill was cut off, then every millisecond until
one landed; 10 s to 90 s each) while the console program switches between two setouts four times
a second.
A refill either lands whole or is undone, so no item is made from nothing or lost, and the host runs
on. The same start also shows that the plug-in's Load switched the console output to UTF-8. One
host start (about two minutes)."""

import collections
import time
import unittest

from live_steps import FIRST_READY, NO_LAST_SETOUT, RELOAD, form, id_counts, last_setout_line
from pantrix_e2e import Game, busy_lane

UTF8 = 65001
CHANGED_TO = "[Pantrix] [Console] change setout to "
SKIPPED = "[Pantrix] Save data not writable, refill skipped"
STOPPED = ("[Pantrix] Storage could not be written, refill stopped",
           "[Pantrix] Carried items could not be written, refill stopped",
           "[Pantrix] Trailing block could not be written, refill stopped")
UNDONE = ", memory is back as it was"
STOPPED_AND_UNDONE = tuple(stop + UNDONE for stop in STOPPED)
NEW_ITEM = "[Pantrix] NewItem "

# Both within what storage holds (the host's demo storage: 1 x 50, 2 x 20, 4 x 5, ...), so every
# refill that lands keeps each item's total of carried + storage.
SETOUTS = {5: ("Five", "1:10 2:5", 0x55), 6: ("Six", "1:3 2:1 4:2", 0x66)}
# Flipping with no wait cuts refills off, flipping every millisecond lets them land. How many of
# each a second depends on how busy the machine is (other games beside this one slow the host's
# flipping thread), so each phase runs until it has shown its outcome, within its bounds, with a
# command every 250 ms throughout.
FLIP_PHASES = ((0, "stopped and undone"), (1, "landed"))  # (ms waited after each change, outcome)
PHASE_SECONDS = (10, 90)  # least, most
COMMAND_GAP = 0.25


def totals(carried, storage):
    """Each item's count over the carried items and storage together."""
    total = collections.Counter()
    for item, count in id_counts(carried, "carried") + id_counts(storage, "storage"):
        if count:
            total[item] += count
    return dict(total)


class RefillWhileSaveDataFlips(unittest.TestCase):
    def test_every_refill_lands_whole_or_is_undone(self):
        settings = {"Pantrix-config.json": '{"LimitRange": false}'}
        with Game(console=True, files=settings, terminal=True) as game:
            self.assertTrue(game.console_connected(timeout=60), "the plug-in did not connect")
            game.wait_for_log(NO_LAST_SETOUT, timeout=FIRST_READY)

            # The host starts on another code page; the plug-in's Load switched it.
            page = game.cmd("codepage")
            self.assertNotEqual(page["atStart"], UTF8)
            self.assertEqual(page["output"], UTF8)

            for setout, (name, items, tail) in SETOUTS.items():
                game.cmd(f"setout {setout} name {name}")
                game.cmd(f"setout {setout} items {items}")
                game.cmd(f"setout {setout} tail {tail:#x}")
            before = totals(game.cmd("read carried"), game.cmd("read storage"))
            mark = len(game.log_lines())

            with busy_lane("2"):
                sent = 0
                changes = []
                for wait, outcome in FLIP_PHASES:
                    game.cmd(f"flip savedata {wait}")
                    began = time.monotonic()
                    phase_mark = len(game.log_lines())
                    while True:
                        game.console_send(f"pantrix set {5 + sent % 2}".encode())
                        sent += 1
                        time.sleep(COMMAND_GAP)
                        took = time.monotonic() - began
                        if took >= PHASE_SECONDS[1] or (
                                took >= PHASE_SECONDS[0] and
                                outcome in self.seen(game.log_texts()[phase_mark:])):
                            break
                    changes.append(game.cmd("flip stop")["changes"])
                self.assertGreater(min(changes), 1000)

            # Commands are carried out in order: once the reload is logged, all are done.
            time.sleep(1)
            game.console_send(b"pantrix reload")
            game.wait_for_log(RELOAD, timeout=30, after=mark)
            game.wait_for_log(last_setout_line(5 + (sent - 1) % 2), timeout=30, after=mark)
            self.assertEqual(game.cmd("ping"), {"ok": True})
            self.assertTrue(game.alive())

            outcomes, last_landed = self.outcomes(game.log_texts()[mark:])
            print(f"changes of protection {changes}, {sent} commands: {dict(outcomes)}")
            self.assertGreater(outcomes["landed"], 0)
            self.assertGreater(outcomes["stopped and undone"], 0,
                               "no refill was cut off: the run shows nothing")

            carried = game.cmd("read carried")
            self.assertEqual(totals(carried, game.cmd("read storage")), before)
            # An undone refill leaves what the last one that landed wrote.
            chosen = game.cmd(f"read setout {last_landed}")
            self.assertEqual(id_counts(carried, "carried"), id_counts(chosen, "items"))
            self.assertEqual(game.cmd("read tail")["tail"], chosen["tail"])
            self.assertEqual(game.quit(), 0)

    @staticmethod
    def seen(texts):
        """The outcomes among these lines so far (a run still going on)."""
        found = set()
        for text in texts:
            if text.startswith("[Pantrix] Pantrix form Set"):
                found.add("landed")
            elif text in STOPPED_AND_UNDONE:
                found.add("stopped and undone")
        return found

    def outcomes(self, texts):
        """Checks that each command is followed by exactly one outcome line; counts them and
        returns the counts with the setout of the last refill that landed."""
        outcomes = collections.Counter()
        last_landed = None
        lines = iter(texts)
        for text in lines:
            if text in (RELOAD, ) or text.startswith("[Pantrix] PantrixLastSet "):
                continue
            self.assertTrue(text.startswith(CHANGED_TO), f"unexpected line {text!r}")
            setout = int(text[len(CHANGED_TO):])
            outcome = next(lines, None)
            while outcome is not None and outcome.startswith(NEW_ITEM):
                outcome = next(lines, None)
            if outcome == form(setout, SETOUTS[setout][0]):
                outcomes["landed"] += 1
                last_landed = setout
            elif outcome == SKIPPED:
                outcomes["skipped"] += 1
            elif outcome in STOPPED_AND_UNDONE:
                outcomes["stopped and undone"] += 1
            else:
                self.fail(f"after {text!r}: {outcome!r}")
        return outcomes, last_landed


if __name__ == "__main__":
    unittest.main()
