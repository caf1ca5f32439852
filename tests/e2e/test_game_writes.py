"""Refills while the game itself writes the same items: its own thread adds and removes items in
the carried items and storage, answers every word the plug-in stores with a change of its own, and
records each change it makes; meanwhile the save data flips read-only and back (30 s as fast as it
can, 30 s every millisecond), End is held and the console program switches between two setouts
four times a second. Whatever the plug-in stores, takes back or leaves, each item's count over the
carried items and storage must end as it began plus what the game changed, and the host runs on.
Meanwhile the control channel reads the items over and over, each read of the storage a reply of
about 8 KB, while the plug-in's log lines go to the same standard output. One host start (about
two and a half minutes)."""

import collections
import time
import unittest

from live_steps import END, FIRST_READY, NO_LAST_SETOUT, RELOAD
from pantrix_e2e import Game, busy_lane
from test_interrupted_refill import SETOUTS, totals

FLIP_PHASES = ((0, 30), (1, 30))   # (ms waited after each change, seconds)
COMMAND_GAP = 0.25
STOCK = "storage @0 1:500 2:500 3:9998 4:500"    # items 1, 2 and 4 are in the setouts
GAME_CHANGE_MS = 20                # the game's changes of its own accord, besides its answers

# The plug-in's lines that end a refill, by what became of it.
OUTCOMES = (("landed", "[Pantrix] Pantrix form Set"),
            ("changed by the game", " changed by the game during the refill"),
            ("could not be written", " could not be written, refill stopped"),
            ("skipped", " refill skipped"),
            ("taken back only in part", " left changed"),
            ("waiting for a take-back", "[Pantrix] The last refill is still being taken back"))


def invalid_entries(reply, key):
    """Entries the game never holds, a negative count or a count without an id: (list, index,
    id, count)."""
    return [(key, index, entry[0], entry[1]) for index, entry in enumerate(reply[key])
            if entry[1] < 0 or (entry[0] == 0 and entry[1] != 0)]


def outcome_counts(texts):
    counts = collections.Counter()
    for text in texts:
        for name, part in OUTCOMES:
            if part in text:
                counts[name] += 1
    return dict(counts)


class RefillWhileTheGameWritesItems(unittest.TestCase):
    def test_the_games_own_changes_are_never_lost(self):
        settings = {"Pantrix-config.json": '{"LimitRange": false}'}
        with Game(console=True, files=settings) as game:
            self.assertTrue(game.console_connected(timeout=60), "the plug-in did not connect")
            game.wait_for_log(NO_LAST_SETOUT, timeout=FIRST_READY)
            for setout, (name, items, tail) in SETOUTS.items():
                game.cmd(f"setout {setout} name {name}")
                game.cmd(f"setout {setout} items {items}")
                game.cmd(f"setout {setout} tail {tail:#x}")
            # Storage far from running short, whatever the game takes out: a refill that storage
            # cannot serve hands out the rest anyway, which would be counted as made here.
            game.cmd(STOCK)
            before = totals(game.cmd("read carried"), game.cmd("read storage"))
            mark = len(game.log_lines())

            with busy_lane("2"):
                game.cmd(f"game-writes {GAME_CHANGE_MS}")
                game.cmd(f"key down {END}")
                sent, reads, invalid, flips = 0, 0, [], []
                for wait, seconds in FLIP_PHASES:
                    game.cmd(f"flip savedata {wait}")
                    deadline = time.monotonic() + seconds
                    while time.monotonic() < deadline:
                        game.console_send(f"pantrix set {5 + sent % 2}".encode())
                        sent += 1
                        # Reads of the whole storage (about 8 KB a reply) between the commands,
                        # while the plug-in's lines go to the same standard output: none may come
                        # in pieces.
                        next_command = time.monotonic() + COMMAND_GAP
                        while time.monotonic() < next_command:
                            for key in ("carried", "storage"):
                                invalid += invalid_entries(game.cmd(f"read {key}"), key)
                            reads += 1
                    flips.append(game.cmd("flip stop")["changes"])
                game.cmd(f"key up {END}")

                # Commands are carried out in order: once the reload is logged, all are done. A
                # take-back still pending then finishes while the game goes on answering it.
                time.sleep(1)
                game.console_send(b"pantrix reload")
                game.wait_for_log(RELOAD, timeout=30, after=mark)
                time.sleep(2)
                record = game.cmd("game-writes stop")
            carried, storage = game.cmd("read carried"), game.cmd("read storage")
            invalid += invalid_entries(carried, "carried") + invalid_entries(storage, "storage")

            changed = {item: delta for item, delta in record["changes"] if delta}
            after = totals(carried, storage)
            differences = {}
            for item in sorted(set(before) | set(after) | set(changed)):
                expected = before.get(item, 0) + changed.get(item, 0)
                if after.get(item, 0) != expected:
                    differences[item] = after.get(item, 0) - expected
            print(f"changes of protection {flips}, {sent} commands, {reads} reads of the items; "
                  f"the game: {record['made']} changes, {record['reactions']} answers, per item "
                  f"{changed}; refills: {outcome_counts(game.log_texts()[mark:])}; "
                  f"items made (+) or lost (-) per item: {differences}; "
                  f"{len(invalid)} invalid entries seen {sorted(set(invalid))[:8]}")
            for item in differences:
                print(f"item {item} ends in", [(key, index, entry[1])
                                               for key, reply in (("carried", carried),
                                                                  ("storage", storage))
                                               for index, entry in enumerate(reply[key])
                                               if entry[0] == item])

            self.assertGreater(min(flips), 1000)
            self.assertGreater(record["reactions"], 0, "the game never answered a refill")
            self.assertEqual(differences, {}, "items made (+) or lost (-), per item")
            self.assertEqual(invalid, [], "entries the game never holds")
            self.assertEqual(game.cmd("ping"), {"ok": True})
            self.assertTrue(game.alive())
            self.assertEqual(game.quit(), 0)


if __name__ == "__main__":
    unittest.main()
