"""Faults injected into the live game: broken host memory under a refill, garbage in the plug-in's
files and on the console link, and the console program dying mid-session. After each one the host
runs on, the worker serves the next command, a refused refill leaves host memory as it was, and the
loader log gives the reason in one line per attempt.

Every line the plug-in logs after "[Pantrix] Ready..." and every byte it sends to the console
program is taken in order: an unexpected line or report fails the test where it shows up. Each
class is one host start (one to three minutes)."""

import contextlib
import random
import socket
import struct
import time
import unittest

from live_steps import is_too_far_hint
from pantrix_e2e import LOG_LINE, SAMPLE_PLUGINS, Game

READY = "[Pantrix] Ready..."
FIRST_DETECTION = 120   # 5 s + 40 s of the plug-in's waits, plus room on a loaded machine
EFFECT = 30             # generous wait for one command's or one key's effect

END, HOME, PAGE_UP, PAGE_DOWN = 35, 36, 33, 34
NEAR_CAMP = "position 1250 35.5 -800"     # within 500 of the first stg105Camp point
FAR_AWAY = "position 9000 35.5 -800"

SETTINGS = "Pantrix-config.json"
LAST_SETOUT = "PantrixLastSet.log"
SUPPLY_POINTS = "StageCoordList.json"

SETOUT_NAMES = {0: "Potions", 1: "Hunt", 2: "Traps", 3: "Ammo"}   # the host's demo setouts
RELOAD = "[Pantrix] [Console] Reoload Plugin"
TOO_FAR = "[Pantrix] Too far away from supply point"
NO_LAST_SETOUT = "[Pantrix] NO PantrixLastSet.log"
NOT_PLAYING = "[Pantrix] Player not in a playable stage, refill skipped"
NOT_KNOWN = "[Pantrix] Save in play not known yet, refill skipped"
SLOT_1 = "[Pantrix] Loaded Save Slot 1"
SAVE_UNREADABLE = "[Pantrix] Save data not readable, refill skipped"
SAVE_UNWRITABLE = "[Pantrix] Save data not writable, refill skipped"
# Lines a refill may log about the storage before its report.
STOCK_LINES = ("[Pantrix] NewItem ", "[Pantrix] NotEnough ")
# What the host-sim reads back of the data slot.
ALL_PARTS = ("carried", "storage", "tail")


def refilled(setout):
    return f"[Pantrix] Pantrix form Set{setout} [{SETOUT_NAMES[setout]}]"


def changed_to(setout):
    return f"[Pantrix] [Console] change setout to {setout}"


def changed_to_default(setout):
    return f"[Pantrix] [Console] change setout to default {setout}"


def last_setout_line(setout):
    return f"[Pantrix] PantrixLastSet {setout}"


def invalid_command(setout):
    return f"[Pantrix] [Console] Invalid Command -> change setout to last valid {setout}"


class Wire:
    """The console program's side of the link: the plug-in's bytes, taken in order."""

    def __init__(self, game):
        self.game = game
        self.data = b""
        self.taken = 0

    def expect(self, message, timeout=EFFECT):
        """The next bytes on the link are exactly this report."""
        wire = b"console " + message.encode("latin-1")
        end = self.taken + len(wire)

        def settled(data):  # all of it came, or a byte that differs
            return len(data) >= end or data[self.taken:] != wire[:len(data) - self.taken]

        try:
            self.data = self.game.console_read_until(self.data, settled, timeout)
        except (TimeoutError, ConnectionError) as error:
            raise AssertionError(f"{wire!r} not received after the last report: {error}") from None
        got = self.data[self.taken:end]
        if got != wire:
            raise AssertionError(f"expected {wire!r} on the link, got {self.data[self.taken:]!r}")
        self.taken = end

    def unread(self, wait=1.0):
        """Whatever arrived after the last expected report (waits a moment for stragglers)."""
        try:
            while True:
                chunk = self.game.console_recv(timeout=wait)
                if not chunk:
                    break
                self.data += chunk
        except (TimeoutError, OSError):
            pass
        return self.data[self.taken:]


class LogTail:
    """The loader log read as it grows, with a cursor over the lines accounted for so far."""

    def __init__(self, game):
        self.game = game
        self.path = game.folder / "loader.log"
        self.offset = 0
        self.partial = b""
        self.texts = []
        self.cursor = 0

    def poll(self):
        if not self.path.exists():
            return
        with open(self.path, "rb") as log:
            log.seek(self.offset)
            chunk = log.read()
        self.offset += len(chunk)
        *complete, self.partial = (self.partial + chunk).split(b"\n")
        for raw in complete:
            match = LOG_LINE.match(raw.rstrip(b"\r").decode("utf-8", "replace"))
            if match:
                self.texts.append(match[3])

    def _wait(self, done, describe, timeout):
        deadline = time.time() + timeout
        while True:
            self.poll()
            result = done()
            if result is not None:
                return result
            if not self.game.alive():
                raise AssertionError(f"the host ended while waiting for {describe}; "
                                     f"since the last check: {self.texts[self.cursor:]}")
            if time.time() > deadline:
                raise AssertionError(f"{describe} not logged within {timeout} s; "
                                     f"since the last check: {self.texts[self.cursor:]}")
            time.sleep(0.02)

    def take_next(self, what, timeout=EFFECT):
        """The next line, which `what` must accept."""
        self._wait(lambda: True if len(self.texts) > self.cursor else None, "a line", timeout)
        text = self.texts[self.cursor]
        if not what(text):
            raise AssertionError(f"unexpected line {text!r}")
        self.cursor += 1
        return text

    def skip_through(self, text, timeout=EFFECT):
        """Moves the cursor past the first `text` from the cursor on; returns the lines before it."""
        def find():
            try:
                return self.texts.index(text, self.cursor)
            except ValueError:
                return None
        found = self._wait(find, repr(text), timeout)
        before = self.texts[self.cursor:found]
        self.cursor = found + 1
        return before

    def take(self, *expected, timeout=EFFECT):
        """The next lines are exactly these."""
        end = self.cursor + len(expected)
        self._wait(lambda: True if len(self.texts) >= end else None, repr(expected), timeout)
        got = self.texts[self.cursor:end]
        if got != list(expected):
            raise AssertionError(f"expected the lines {list(expected)}, got {got}")
        self.cursor = end

    def next_lines(self, count, timeout=EFFECT):
        """The next `count` lines, whatever they are."""
        end = self.cursor + count
        self._wait(lambda: True if len(self.texts) >= end else None, f"{count} lines", timeout)
        lines = self.texts[self.cursor:end]
        self.cursor = end
        return lines

    def rest(self):
        self.poll()
        return self.texts[self.cursor:]


@contextlib.contextmanager
def case(name):
    """Names the case in a failure from within it."""
    try:
        yield
    except AssertionError as error:
        raise AssertionError(f"{name}: {error}") from error


def entries(items):
    return [(item[0], item[1]) for item in items]


class Live:
    """One running game with the console side and the log taken in order."""

    def __init__(self, testcase, game):
        self.test = testcase
        self.game = game
        self.wire = Wire(game)
        self.log = LogTail(game)
        self.last_setout_file = game.folder / "nativePC" / "plugins" / LAST_SETOUT

    def wait_until_ready(self):
        self.test.assertTrue(self.game.console_connected(timeout=60), "the plug-in did not connect")
        self.log.skip_through(READY, timeout=FIRST_DETECTION)

    def tap(self, key):
        self.game.cmd(f"key tap {key}")

    def send(self, data):
        self.game.console_send(data)

    def write_files(self, files):
        plugins = self.game.folder / "nativePC" / "plugins"
        for name, content in files.items():
            (plugins / name).write_bytes(content)

    def expect_refill(self, setout, first=(), wire=True, check_carried=True):
        """`first` lines, storage lines, then the report of a refill from `setout`; the carried
        items and the live trailing block are that setout's."""
        self.log.take(*first)
        stock = self.log.skip_through(refilled(setout))
        self.test.assertEqual([t for t in stock if not t.startswith(STOCK_LINES)], [])
        if wire:
            self.wire.expect(refilled(setout))
        if not check_carried:
            return
        chosen = self.game.cmd(f"read setout {setout}")
        now = self.memory(("carried", "tail"))
        self.test.assertEqual(entries(now["carried"]), entries(chosen["items"]))
        self.test.assertEqual(now["tail"], chosen["tail"])

    def expect_refused(self, line, first=()):
        """`first` lines, then a refill refused with `line`, which the console program is shown
        too."""
        self.log.take(*first, line)
        self.wire.expect(line)

    def expect_reload(self, lines):
        self.wire.expect(RELOAD)
        self.log.take(RELOAD, *lines)

    def expect_too_far(self):
        """The refusal and the line after it, on how far the stage's nearest camp is."""
        self.log.take(TOO_FAR)
        self.wire.expect(TOO_FAR)
        self.wire.expect(self.log.take_next(is_too_far_hint))

    def memory(self, parts=ALL_PARTS):
        return {part: self.game.cmd(f"read {part}")[part] for part in parts}

    def assert_host_runs(self):
        self.test.assertEqual(self.game.cmd("ping"), {"ok": True})
        self.test.assertTrue(self.game.alive())

    def assert_last_setout_file(self, setout):
        self.test.assertEqual(self.last_setout_file.read_bytes(), str(setout).encode())

    def quit_cleanly(self):
        self.test.assertEqual(self.game.quit(), 0)
        self.test.assertEqual(self.log.rest(), [], "lines no check accounted for")


# --- broken host memory under a refill --------------------------------------------------------

DEFAULT_500 = ("[Pantrix] Pantrix-config.json: DefaultSetout is 500, not a setout from 0 to 79, "
               "using the default 0")


class Fault:
    def __init__(self, damage, repair, line, readable=ALL_PARTS, forgets=False):
        self.damage = damage        # host-sim "break" arguments
        self.repair = repair
        self.line = line            # why the refill is refused
        self.readable = readable    # what the host itself can still read meanwhile
        # The player object reads as gone, as at the title screen: the save in play is forgotten
        # and, once repaired, known again (and told) when its counter is seen moving.
        self.forgets = forgets

    def __repr__(self):
        return f"break {self.damage}"


# Every refill first looks for the save in play and the player in a playable stage, through the
# player links.
MEMORY_FAULTS = [
    Fault("player-link null", "player-link repair", NOT_KNOWN, forgets=True),
    Fault("stage-link null", "stage-link repair", NOT_PLAYING),
    Fault("player-anchor null", "player-anchor repair", NOT_KNOWN, forgets=True),
    Fault("player guard", "player readwrite", NOT_PLAYING),
    Fault("storage noaccess", "storage readwrite", SAVE_UNWRITABLE, ("carried", "tail")),
    Fault("savedata readonly", "savedata readwrite", SAVE_UNWRITABLE),
    Fault("savedata noaccess", "savedata readwrite", SAVE_UNREADABLE, ()),
    Fault("savedata guard", "savedata readwrite", SAVE_UNREADABLE, ()),
    Fault("save-anchor null", "save-anchor repair", SAVE_UNREADABLE),
]


class MemoryFaults(unittest.TestCase):
    """Links nulled, pages guarded, read-only or no-access under the refill, then the save data
    freed for good; and a DefaultSetout of 500 in the settings, which never reaches the refill."""

    def test_refused_refills_change_nothing_and_the_worker_serves_on(self):
        with Game(console=True, files={SETTINGS: '{"DefaultSetout": 500}'}) as game:
            live = Live(self, game)
            live.wait_until_ready()
            live.log.take(DEFAULT_500, NO_LAST_SETOUT)

            # The default key and the default command choose setout 0, never 500.
            live.send(b"pantrix set 3")
            live.expect_refill(3, first=[changed_to(3)])
            live.assert_last_setout_file(3)
            live.tap(HOME)
            live.expect_refill(0)
            live.assert_last_setout_file(0)
            live.send(b"pantrix set 2")
            live.expect_refill(2, first=[changed_to(2)])
            live.send(b"pantrix default")
            live.expect_refill(0, first=[changed_to_default(0)])
            live.assert_last_setout_file(0)

            current = 0
            for fault in MEMORY_FAULTS:
                with case(fault):
                    current = self.refused_while_broken(live, fault, current)

            # Save data freed for good: every refill is refused, every command still served.
            game.cmd("break savedata free")
            live.tap(END)
            live.expect_refused(SAVE_UNREADABLE)
            live.send(b"pantrix set 1")
            live.expect_refused(SAVE_UNREADABLE, first=[changed_to(1)])
            live.assert_last_setout_file(1)
            live.tap(HOME)
            live.expect_refused(SAVE_UNREADABLE)
            live.assert_last_setout_file(0)
            live.send(b"pantrix default")
            live.expect_refused(SAVE_UNREADABLE, first=[changed_to_default(0)])
            live.send(b"pantrix again")
            live.expect_refused(SAVE_UNREADABLE, first=[invalid_command(0)])
            live.send(b"pantrix reload")
            live.expect_reload([DEFAULT_500, last_setout_line(0)])
            self.assertFalse(game.cmd("read carried", check=False)["ok"])
            live.assert_host_runs()
            self.assertEqual(live.wire.unread(), b"")
            live.quit_cleanly()

    def refused_while_broken(self, live, fault, current):
        """One fault: a console set and the refill key are refused with one line each, reload is
        served, memory is unchanged; after the repair the chosen setout refills. Returns it."""
        game = live.game
        setout = (current + 1) % len(SETOUT_NAMES)
        before = live.memory()
        game.cmd(f"break {fault.damage}")

        live.send(f"pantrix set {setout}".encode())
        live.expect_refused(fault.line, first=[changed_to(setout)])
        live.assert_last_setout_file(setout)
        live.tap(END)
        live.expect_refused(fault.line)
        live.send(b"pantrix reload")
        live.expect_reload([DEFAULT_500, last_setout_line(setout)])
        live.assert_host_runs()
        during = live.memory(fault.readable)
        self.assertEqual(during, {part: before[part] for part in fault.readable})

        game.cmd(f"break {fault.repair}")
        self.assertEqual(live.memory(), before)
        first = []
        if fault.forgets:
            live.wire.expect(SLOT_1)
            first = [SLOT_1]
        live.tap(END)
        live.expect_refill(setout, first=first)
        return setout


class SaveDataLinkNulled(unittest.TestCase):
    """The save data link nulled after detection, as a game does when it unloads the save."""

    # A null link ends the chain as an unreadable one does. Followed, it would give address 0 plus
    # the slot record's offset (setouts from 0x27F128 on in slot 1), where Wine has memory in some
    # runs that is not the save data. Every setout is tried, each at its own address.
    def test_refill_is_refused_as_unreadable(self):
        with Game(console=True) as game:
            live = Live(self, game)
            live.wait_until_ready()
            live.log.take(NO_LAST_SETOUT)
            before = live.memory()
            game.cmd("break savedata-link null")

            live.tap(END)
            live.expect_refused(SAVE_UNREADABLE)
            for setout in range(80):
                live.send(f"pantrix set {setout}".encode())
                live.expect_refused(SAVE_UNREADABLE, first=[changed_to(setout)])
            live.send(b"pantrix reload")
            live.expect_reload([last_setout_line(79)])
            live.assert_host_runs()
            self.assertEqual(live.memory(), before)
            game.cmd("break savedata-link repair")
            live.send(b"pantrix set 2")
            live.expect_refill(2, first=[changed_to(2)])
            live.quit_cleanly()


# --- garbage in the files and on the link, the console program killed -----------------------

GOOD_SETTINGS = b'{"KeyPantrix": 34, "KeyPantrixDefault": 33, "DefaultSetout": 2}'
GOOD_LAST_SETOUT = b"1"

# Binary garbage. The settings reader quotes the byte it stopped at as <0xFF>.
GARBAGE = {
    SETTINGS: b"\xff\xfe\x00\x01 not json {{{",
    LAST_SETOUT: b"\x89PNG\x00\xff\x7f",
    SUPPLY_POINTS: b'{"stg105Camp": [[1200.0, 35.5, \x00\xff\xfe',
}
GARBAGE_LINES = [
    "[Pantrix] Pantrix-config.json: parse error at line 1, column 1: syntax error while parsing "
    "value - invalid literal; last read: '<0xFF>', using defaults",
    last_setout_line(0),    # no digit first: setout 0
    "[Pantrix] StageCoordList.json: parse error at line 1, column 32: syntax error while parsing "
    "value - unexpected end of input; expected '[', '{', or a literal, keeping the earlier list",
]
# JSON of the wrong shape and a setout number far out of range.
WRONG_SHAPES = {
    SETTINGS: b"[35, 36, 0]",
    LAST_SETOUT: b"4000000000\xff",
    SUPPLY_POINTS: b'{"stg101Camp": [[1, 2], "x"], "stg105Camp": "camp"}',
}


def wrong_shape_lines(current):
    return [
        "[Pantrix] Pantrix-config.json: the top level is an array, not an object, using defaults",
        "[Pantrix] PantrixLastSet.log holds 4000000000, not a setout from 0 to 79; "
        "the current setout stays",
        last_setout_line(current),
        "[Pantrix] StageCoordList.json: skipped 3 supply points that are not an array of three "
        "numbers, the first in stg101Camp",
    ]


# Sent in one piece each; nothing of them is a command.
IGNORED_ON_THE_LINK = [
    ("1024 bytes of 0xFF", b"\xff" * 1024),
    ("zero bytes and 0xFF", bytes([0x00, 0xFF, 0x00, ord("p")]) * 256),
    ("keyword cut by a zero byte", b"pantrix\x00set 3"),
    ("zero byte first", b"\x00pantrix set 3"),
    ("keyword and blanks only", b"pantrix      "),
    ("set without a number", b"pantrix set"),
    ("random bytes", b"\x01" + random.Random(8).randbytes(700)),
]


class FileAndLinkFaults(unittest.TestCase):
    """The three files replaced by garbage and reloaded, then restored; floods and binary garbage
    on the link; at last the console program's socket reset while the game plays on."""

    def sync(self, live):
        """Three refused refill-key presses, each seen in a later pass than the one before: the
        second and third passes both polled the link after anything sent earlier, so up to two
        receives' worth of it (a 1024-byte flood takes 1023 + 1) is gone and the next command
        arrives alone."""
        live.game.cmd(FAR_AWAY)
        for _ in range(3):
            live.tap(PAGE_DOWN)
            live.expect_too_far()
        live.game.cmd(NEAR_CAMP)

    def test_garbage_is_survived_and_the_next_command_served(self):
        good = {SETTINGS: GOOD_SETTINGS, LAST_SETOUT: GOOD_LAST_SETOUT,
                SUPPLY_POINTS: (SAMPLE_PLUGINS / SUPPLY_POINTS).read_bytes()}
        with Game(console=True, files=good) as game:
            live = Live(self, game)
            live.wait_until_ready()
            live.log.take(last_setout_line(1))
            live.tap(PAGE_DOWN)
            live.expect_refill(1)

            # Binary garbage in all three files: one line each, defaults, the earlier supply
            # points (a refill at the camp goes through).
            live.write_files(GARBAGE)
            live.send(b"pantrix reload")
            live.expect_reload(GARBAGE_LINES)
            live.assert_host_runs()
            live.tap(END)
            live.expect_refill(0)
            live.send(b"pantrix set 3")
            live.expect_refill(3, first=[changed_to(3)])
            live.tap(HOME)
            live.expect_refill(0)
            live.assert_last_setout_file(0)
            before = live.memory()
            game.cmd(FAR_AWAY)
            live.tap(END)
            live.expect_too_far()
            self.assertEqual(live.memory(), before)
            game.cmd(NEAR_CAMP)
            live.send(b"pantrix set 3")
            live.expect_refill(3, first=[changed_to(3)])

            # Valid JSON of the wrong shape: the usable rest is taken; stage 105 keeps no point.
            live.write_files(WRONG_SHAPES)
            live.send(b"pantrix reload")
            live.expect_reload(wrong_shape_lines(3))
            before = live.memory()
            live.tap(END)
            live.expect_too_far()
            self.assertEqual(live.memory(), before)

            # The good files again: their keys, default setout and supply points are back.
            live.write_files(good)
            live.send(b"pantrix reload")
            live.expect_reload([last_setout_line(1)])
            live.tap(PAGE_DOWN)
            live.expect_refill(1)
            live.tap(PAGE_UP)
            live.expect_refill(2)
            live.assert_last_setout_file(2)

            # Garbage on the link: dropped without a line, memory untouched, the next command
            # is served.
            for name, data in IGNORED_ON_THE_LINK:
                with case(name):
                    before = live.memory()
                    live.send(data)
                    self.sync(live)
                    self.assertEqual(live.memory(), before)
                    live.send(b"pantrix reload")
                    live.expect_reload([last_setout_line(2)])

            # A full receive holds a command: it is carried out and the rest of the flood dropped.
            live.send(b"pantrix set 3 " + b"A" * (1024 - 14))
            live.expect_refill(3, first=[changed_to(3)])
            self.sync(live)
            live.send(b"pantrix reload")
            live.expect_reload([last_setout_line(3)])
            # A receive takes at most 1023 bytes: a command right after them comes in the next.
            live.send(b"\xff" * 1023 + b"pantrix reload")
            live.expect_reload([last_setout_line(3)])
            # Garbage after the words a command uses, or as the words themselves.
            live.send(b"pantrix \xff\xfe\x00garbage")
            live.expect_refill(3, first=[invalid_command(3)])
            live.send(b"pantrix set \xff7")
            live.expect_refill(0, first=[changed_to(0)])
            live.send(b"pantrix reload\x00\xff\xff")
            live.expect_reload([last_setout_line(0)])
            live.send(b"pantrix\xff\x01 default\xff\r\n")
            live.expect_refill(2, first=[changed_to_default(2)])
            live.assert_host_runs()

            # The console program dies: its socket is reset. Reports then fail silently, the
            # hotkeys go on refilling, and the host lives.
            peer = game.console_accept()
            peer.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            peer.close()
            live.tap(PAGE_DOWN)
            live.expect_refill(2, wire=False)
            game.cmd(FAR_AWAY)
            before = live.memory()
            live.tap(PAGE_DOWN)
            live.log.take(TOO_FAR)
            live.log.take_next(is_too_far_hint)
            self.assertEqual(live.memory(), before)
            game.cmd(NEAR_CAMP)
            game.cmd("setout 2 items 1:1 2:2")   # a refill that changes the carried items
            live.tap(PAGE_UP)
            live.expect_refill(2, wire=False)
            live.tap(PAGE_DOWN)
            live.expect_refill(2, wire=False)
            live.assert_host_runs()
            live.quit_cleanly()


if __name__ == "__main__":
    unittest.main()
