"""The refill in the simulated game: the storage settlement and the supply point rule, case by case
in one live process. The console program chooses each setout ("pantrix set n"), and "pantrix
reload" switches the settings between groups of cases. One host start (about two minutes)."""

import json
import math
import unittest

from live_steps import (CMD, EMPTY_SETOUT, FIRST_READY, RELOAD, TOO_FAR, ConsoleStream, extras,
                        form, id_counts, items, last_setout_line, nearest_camp, no_camp_listed,
                        padded, plugin_file, plugin_texts, wait_for_line, wait_for_reports, wire,
                        write_plugin_file)
from pantrix_e2e import Game

A, B, C, D = 21, 22, 23, 24
CAMP = (1250, 35.5, -800)  # within 500 of the stg105Camp point below

SUPPLY_POINTS = {
    "stg100Camp": [[5000, 5000, 5000]],
    "stg101Camp": [[0, 0, 0]],
    "stg105Camp": [[1200.0, 35.5, -840.0]],
    "stg110Camp": [[10, 20, 530]],
    "stg111Camp": [[10, 20, 529.5]],
    "stg112Camp": [[0, 0, 0]],
    "stg113Camp": [[0, -300, 0]],
    "stg114Camp": [[5000, 0, 0], [0, 0, 0]],
    "stg115Camp": [],
    # Taken in name order: "a" first, out of reach of the origin, then "b".
    "stg116Camp": {"b": [0, 0, 0], "a": [9000, 0, 0]},
    "stg199Camp": [[0, 0, 0]],
    "stg200Camp": [[5000, 5000, 5000]],
}


class StockCase:
    """A setout, the carried items and storage before; storage and the item lines after. The
    carried items always become the setout's entries, unless the name is empty."""

    def __init__(self, what, setout, name, wanted, carried, storage, storage_after, lines=()):
        self.what, self.setout, self.name = what, setout, name
        self.wanted, self.carried, self.storage = wanted, carried, storage
        self.storage_after, self.lines = storage_after, list(lines)

    def __repr__(self):
        return self.what


FULL_STORAGE = [(100 + j, 1) for j in range(400)]

STOCK_CASES = [
    StockCase("storage 10 becomes 7", 0, "Big Kit", [(A, 5)], [(A, 2)], [(A, 10)], [(A, 7)]),
    StockCase("capped at 9999", 1, "Cap", [(A, 5)], [(A, 8)], [(A, 9998)], [(A, 9999)]),
    # An entry with an id but count 0 counts as free.
    StockCase("surplus into the first free entry", 2, "New", [(A, 1)], [(A, 1), (B, 4)],
              [(A, 3), (77, 0), (C, 5)], [(A, 3), (B, 4), (C, 5)], ["[Pantrix] NewItem 22 c 4"]),
    StockCase("not in storage", 3, "Short", [(C, 3)], [], [(A, 3)], [(A, 3)],
              ["[Pantrix] NotEnough 23 c -3"]),
    StockCase("storage runs short", 4, "Drain", [(D, 10)], [], [(A, 3), (D, 4)], [(A, 3), (0, 0)]),
    StockCase("same id in two entries", 5, "Twice", [(D, 5)], [], [(D, 3), (D, 20)],
              [(0, 0), (D, 20)]),
    StockCase("empty setout entry empties the carried one", 6, "Gaps", [(A, 1), (0, 0), (C, 2)],
              [(25, 1), (26, 2), (27, 3)], [(A, 10), (C, 10), (25, 1), (26, 1), (27, 1)],
              [(A, 9), (C, 8), (25, 2), (26, 3), (27, 4)]),
    StockCase("storage full: the surplus is dropped", 7, "Full", [(A, 1)], [(A, 1), (B, 4)],
              FULL_STORAGE, FULL_STORAGE),
    StockCase("empty name changes nothing", 8, "", [(A, 9)], [(A, 1)], [(A, 5)], [(A, 5)]),
]
NO_STOCK = StockCase("NoStock leaves storage alone", 9, "No Stock", [(A, 5)], [(A, 2), (B, 4)],
                     [(A, 10)], [(A, 10)])

KIT = 10  # the setout of the proximity cases
KIT_ITEMS = [(A, 2), (C, 1)]

# (settings file, or None for none, [(what, stage, position, refill allowed)]).
PROXIMITY_GROUPS = [
    (None, [
        ("stage 100 is not checked", 100, (9000, 0, 9000), True),
        ("stage 200 is not checked", 200, (9000, 0, 9000), True),
        ("stage 101 is checked", 101, (9000, 0, 9000), False),
        ("stage 101 at its point", 101, (0, 0, 0), True),
        ("stage 199 is checked", 199, (9000, 0, 9000), False),
        ("stage 199 at its point", 199, (0, 0, 0), True),
        ("distance equal to Range", 110, (10, 20, 30), False),
        ("half a unit inside Range", 111, (10, 20, 30), True),
        ("499 away on every axis", 112, (499, -499, 499), True),
        ("600 away on one axis", 112, (0, 600, 0), False),
        ("negative coordinates", 113, (0, -300, 0), True),
        ("negative coordinates, 500 away", 113, (-500, -300, 0), False),
        ("second point in reach", 114, (0, 0, 0), True),
        ("empty point list", 115, (0, 0, 0), False),
        ("points in an object", 116, (0, 0, 0), True),
        ("stage not in the list", 117, (0, 0, 0), False),
    ]),
    ('{"LimitRange": false}', [
        ("LimitRange off: far in stage 101", 101, (9000, 0, 9000), True),
        ("LimitRange off: empty point list", 115, (0, 0, 0), True),
    ]),
    ('{"Range": 0}', [("Range 0 at the point", 101, (0, 0, 0), False)]),
    ('{"Range": -5}', [("negative Range at the point", 101, (0, 0, 0), False)]),
    ('{"Range": 1000}', [("Range 1000: 500 away", 110, (10, 20, 30), True)]),
    # The file deleted: every setting back to its default.
    (None, [
        ("defaults again: LimitRange", 101, (9000, 0, 9000), False),
        ("defaults again: Range", 110, (10, 20, 30), False),
    ]),
]


def too_far_hint(stage, position, range_):
    """The line after TOO_FAR: the stage's nearest point by the largest axis distance, rounded
    up."""
    points = SUPPLY_POINTS.get(f"stg{stage}Camp") or []
    points = list(points.values()) if isinstance(points, dict) else points
    if not points:
        return no_camp_listed(stage)
    distance = min(max(abs(p - q) for p, q in zip(position, point)) for point in points)
    return nearest_camp(stage, math.ceil(distance), range_)


def with_extras(pairs, base):
    """Gives every entry its own bytes 8..15, to show that the refill leaves them alone."""
    return [(entry[0], entry[1], base + i) for i, entry in enumerate(pairs)]


class RefillInTheGame(unittest.TestCase):
    def setUp(self):
        self.game = Game(console=True,
                         files={"StageCoordList.json": json.dumps(SUPPLY_POINTS)})
        self.addCleanup(self.game.close)
        self.stream = ConsoleStream(self.game)
        self.sent = []
        self.setout = 0
        self.tail = 0x30

    def expect_wire(self, texts):
        self.sent += texts
        expected = wire(self.sent)
        self.stream.wait_for_length(len(expected))
        self.assertEqual(self.stream.data, expected)

    def memory(self):
        game = self.game
        return game.cmd("read carried"), game.cmd("read storage"), game.cmd("read tail")["tail"]

    def refill(self, setout, lines, report, after=()):
        """Chooses the setout from the console and checks every line the refill logs and sends."""
        game = self.game
        mark = len(game.log_lines())
        game.console_send(f"pantrix set {setout}".encode())
        wait_for_reports(game, mark, 1)
        if after:
            wait_for_line(game, after[-1], after=mark)
        self.assertEqual(plugin_texts(game, mark),
                         [f"{CMD}change setout to {setout}"] + lines + [report] + list(after))
        self.assertEqual(plugin_file(game, "PantrixLastSet.log").read_bytes(), str(setout).encode())
        self.setout = setout
        self.expect_wire([report] + list(after))

    def reload(self, settings):
        game = self.game
        if settings is None:
            plugin_file(game, "Pantrix-config.json").unlink(missing_ok=True)
        else:
            write_plugin_file(game, "Pantrix-config.json", settings)
        mark = len(game.log_lines())
        game.console_send(b"pantrix reload")
        wait_for_line(game, last_setout_line(self.setout), after=mark)
        self.assertEqual(plugin_texts(game, mark), [RELOAD, last_setout_line(self.setout)])
        self.expect_wire([RELOAD])

    def test_storage_settlement_and_supply_point_rule(self):
        game = self.game
        game.cmd("stage 105")
        game.cmd("position %s %s %s" % CAMP)
        self.assertTrue(game.console_connected(timeout=60), "the plug-in did not connect")
        game.wait_for_log("[Pantrix] NO PantrixLastSet.log", timeout=FIRST_READY)

        for case in STOCK_CASES:
            with self.subTest(case.what):
                self.check_stock_case(case)
        self.reload('{"NoStock": true}')
        with self.subTest(NO_STOCK.what):
            self.check_stock_case(NO_STOCK, settle=False)

        game.cmd(f"setout {KIT} name Camp Kit")
        game.cmd(f"setout {KIT} items {items(KIT_ITEMS)}")
        game.cmd(f"setout {KIT} tail 0x5a")
        for settings, cases in PROXIMITY_GROUPS:
            self.reload(settings)
            self.range = json.loads(settings or "{}").get("Range", 500)
            for what, stage, position, allowed in cases:
                with self.subTest(what):
                    self.check_proximity_case(stage, position, allowed)
        self.assertEqual(game.quit(), 0)

    def check_stock_case(self, case, settle=True):
        game = self.game
        self.tail += 1
        game.cmd(f"setout {case.setout} name {case.name}".rstrip())
        game.cmd(f"setout {case.setout} items {items(case.wanted)}")
        game.cmd(f"setout {case.setout} tail {self.tail:#x}")
        game.cmd(f"carried {items(with_extras(case.carried, 0xC0DE0000))}".rstrip())
        game.cmd(f"storage {items(with_extras(case.storage, 0x5A0E0000))}".rstrip())
        carried, storage, tail = self.memory()

        if case.name:
            self.refill(case.setout, case.lines if settle else [], form(case.setout, case.name))
        else:
            self.refill(case.setout, [], EMPTY_SETOUT)
        carried_after, storage_after, tail_after = self.memory()
        if not case.name:
            self.assertEqual((carried_after, storage_after, tail_after), (carried, storage, tail))
            return
        self.assertEqual(id_counts(carried_after, "carried"), padded(case.wanted, 40))
        self.assertEqual(id_counts(storage_after, "storage"), padded(case.storage_after, 400))
        # Bytes 8..15 of every entry stay as they were, also where an entry was emptied or
        # taken by a new item.
        self.assertEqual(extras(carried_after, "carried"), extras(carried, "carried"))
        self.assertEqual(extras(storage_after, "storage"), extras(storage, "storage"))
        self.assertEqual(tail_after, f"{self.tail:02x}" * 896)

    def check_proximity_case(self, stage, position, allowed):
        game = self.game
        game.cmd(f"stage {stage}")
        game.cmd("position %s %s %s" % position)
        game.cmd(f"carried {items([(A, 1)])}")
        game.cmd(f"storage {items([(A, 100), (C, 100)])}")
        before = self.memory()
        if allowed:
            self.refill(KIT, [], form(KIT, "Camp Kit"))
        else:
            self.refill(KIT, [], TOO_FAR, after=[too_far_hint(stage, position, self.range)])
        carried, storage, tail = self.memory()
        if allowed:
            self.assertEqual(id_counts(carried, "carried"), padded(KIT_ITEMS, 40))
            self.assertEqual(id_counts(storage, "storage")[:3], [(A, 99), (C, 99), (0, 0)])
            self.assertEqual(tail, "5a" * 896)
        else:
            self.assertEqual((carried, storage, tail), before, "a refused refill changes nothing")


if __name__ == "__main__":
    unittest.main()
