"""pantrix-console itself beside the game: with End and Home both held, commands typed in a row
are all carried out, in the order typed, as the console paces them on the plug-in's answers. Also
prints how long the plug-in's passes last meanwhile. Commands typed as soon as the plug-in has
connected, long before it takes any, are all carried out in order once it is ready. Then the list
of setouts and a refill preview, typed and through "send", changing nothing in the game. One host
start each (about two minutes)."""

import json
import os
import statistics
import subprocess
import sys
import threading
import time
import unittest

from live_steps import CMD, END, FIRST_READY, HOME, READY, form, wait_for_reports
from pantrix_e2e import Game, built_file, busy_lane

DEFAULT_NAME = "Potions"  # setout 0, the default

# Distinct setouts are answered by their own result line; a repeat and "refill" look like what
# the held keys report, so they wait for the time-out; "reload" has an answer no key gives.
TYPED = ([f"set {n}" for n in range(10, 15)] + ["reload", "set 15", "set 15"] +
         [f"set {n}" for n in range(16, 21)] + ["refill"] + [f"set {n}" for n in range(21, 27)])


def carried_out(typed):
    """The plug-in's log line for a typed command."""
    if typed == "reload":
        return CMD + "Reoload Plugin"
    if typed == "refill":
        return CMD + "Invalid Command -> change setout to last valid "
    return CMD + "change setout to " + typed.split()[1]


def windows_path(path):
    """A Unix path as a program under Wine names it (Wine's Z: is the Unix root)."""
    return "Z:" + str(path).replace("/", "\\")


def console_command(env, settings, arguments):
    """pantrix-console.exe under Wine with its settings in `settings` (APPDATA, which Wine sets
    from its prefix over what the Unix environment says, so set by cmd just before the start)."""
    # Wine joins these into cmd's command line, quoting those with a blank.
    return [env.get("WINE", "wine"), "cmd", "/c", f"set APPDATA={windows_path(settings)}&&",
            windows_path(built_file("CONSOLE_EXE")), *arguments]


class ConsoleProgram:
    """pantrix-console.exe under Wine, typed into through its standard input, with its settings
    in `settings` (the game's own folder's)."""

    def __init__(self, env, settings, options=()):
        self.lines = []
        self.changed = threading.Condition()
        self.process = subprocess.Popen(
            console_command(env, settings, ["--no-color", *options]),
            env=env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stdout:
            with self.changed:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\r\n"))
                self.changed.notify_all()

    def type(self, line):
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()

    def count(self, text):
        with self.changed:
            return sum(text in line for line in self.lines)

    def wait_for(self, text, timeout, count=1):
        deadline = time.monotonic() + timeout
        with self.changed:
            while sum(text in line for line in self.lines) < count:
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None:
                    raise TimeoutError(f"{text!r} not shown {count} times: {self.lines}")
                self.changed.wait(left)

    def close(self):
        if self.process.poll() is None:
            try:
                self.type("quit")
                self.process.wait(timeout=30)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait(timeout=30)
        self.process.stdin.close()
        self.process.stdout.close()


def gaps_ms(lines):
    return [round((b.stamp - a.stamp) * 1000) for a, b in zip(lines, lines[1:])]


class ConsoleFirst(unittest.TestCase):
    """The console program started, then the game."""

    def setUp(self):
        self.game = Game(console=False, start=False)
        self.addCleanup(self.game.close)
        self.game.lock_port()
        self.console = ConsoleProgram(self.game.env, self.game.settings)
        self.addCleanup(self.console.close)
        self.console.wait_for("Waiting for the plug-in", timeout=60)
        self.game.start()


class TypedBeforeReady(ConsoleFirst):
    def test_commands_typed_right_after_the_connection_wait_for_the_plug_in(self):
        game, console = self.game, self.console
        console.wait_for("Plug-in connected", timeout=60)
        typed = ["set 5", "reload", "default"]
        for line in typed:
            console.type(line)
            time.sleep(1)
        console.wait_for("The plug-in takes commands once the save is loaded", timeout=30)
        self.assertEqual(console.count("Sent: "), 0, console.lines)

        mark = game.wait_for_log(READY, timeout=FIRST_READY)
        game.wait_for_log(CMD + "change setout to default 0", timeout=60, after=mark)
        console.wait_for("Sent: ", timeout=30, count=len(typed))
        done = [line.text for line in game.log_lines()[mark:] if line.text.startswith(CMD)]
        self.assertEqual(done, [CMD + "change setout to 5", CMD + "Reoload Plugin",
                                CMD + "change setout to default 0"])
        sent = [line.split("Sent: ", 1)[1] for line in console.lines if "Sent: " in line]
        self.assertEqual(sent, ["pantrix set 5", "pantrix reload", "pantrix default"])
        self.assertEqual(console.count("The plug-in takes commands once"), 1, console.lines)
        self.assertEqual(console.count("Not sent"), 0, console.lines)
        self.assertEqual(game.quit(), 0)


class HeldKeys(ConsoleFirst):
    def test_commands_typed_in_a_row_while_both_keys_are_held(self):
        game, console = self.game, self.console
        console.wait_for("Plug-in connected", timeout=60)
        game.wait_for_log(READY, timeout=FIRST_READY)
        for n in range(10, 27):
            game.cmd(f"setout {n} name Kit{n}")
            game.cmd(f"setout {n} items 1:1")

        with busy_lane("2"):
            game.cmd(f"key down {HOME}")
            game.cmd(f"key down {END}")
            try:
                mark = len(game.log_lines())
                wait_for_reports(game, mark, 12)
                keys_only = [line for line in game.log_lines()[mark:]
                             if line.text == form(0, DEFAULT_NAME)]
                mark = len(game.log_lines())
                for line in TYPED:
                    console.type(line)
                console.wait_for("Sent: ", timeout=120, count=len(TYPED))
                game.wait_for_log(carried_out(TYPED[-1]).rstrip(), timeout=60, after=mark)
                wait_for_reports(game, len(game.log_lines()), 2)
            finally:
                game.cmd(f"key up {END}")
                game.cmd(f"key up {HOME}")

        lines = game.log_lines()[mark:]
        commands = [line.text for line in lines if line.text.startswith(CMD)]
        self.assertEqual(len(commands), len(TYPED), commands)
        for done, typed in zip(commands, TYPED):
            self.assertTrue(done.startswith(carried_out(typed)), (typed, commands))
        self.assertEqual(console.count("Not sent"), 0, console.lines)

        # The plug-in's passes meanwhile: the default key's report starts each.
        with_commands = [line for line in lines
                         if line.text == form(0, DEFAULT_NAME)][::2]
        for what, gaps in (("both keys", gaps_ms(keys_only[::2])),
                           ("both keys and commands", gaps_ms(with_commands))):
            print(f"pass with {what}: median {statistics.median(gaps)} ms, max {max(gaps)} ms "
                  f"over {len(gaps)} passes", file=sys.stderr)
        self.assertEqual(game.quit(), 0)


class Looks(ConsoleFirst):
    def send(self, command):
        """pantrix-console send --json: the answer, then the reports, one JSON object a line."""
        env = self.game.env
        done = subprocess.run(
            # "send" keeps no settings: no settings folder needed.
            [env.get("WINE", "wine"), str(built_file("CONSOLE_EXE")), "send", "--json", command],
            env=env, capture_output=True, timeout=120, check=True)
        return [json.loads(line) for line in done.stdout.decode().splitlines() if line.strip()]

    def test_list_and_preview_change_nothing(self):
        game, console = self.game, self.console
        console.wait_for("Plug-in connected", timeout=60)
        game.wait_for_log(READY, timeout=FIRST_READY)
        game.cmd("setout 2 name Traps")
        game.cmd("setout 2 items 7:5 9:10")
        game.cmd("carried 7:2")
        game.cmd("storage 7:40 9:4")
        before = [game.cmd("read carried"), game.cmd("read storage"), game.cmd("read tail")]

        console.type("list")
        console.wait_for("setouts, current Set", timeout=30)
        self.assertEqual(console.count("] [Pantrix] Set2 [Traps] 2 entries, 15 items"), 1,
                         console.lines)
        console.type("preview 2")
        console.wait_for("] [Pantrix] Preview Set2 done: storage short for 1 item; ", timeout=30)
        self.assertEqual(console.count(
            "] [Pantrix] Preview Set2 [Traps]: item 7 2 -> 5 (storage 40 -> 37), "
            "item 9 0 -> 10 (storage 4 -> 0: 6 short)"), 1, console.lines)

        listed = self.send("list")
        self.assertEqual(listed[0], {"ok": True, "sent": "pantrix list"})
        texts = [line["text"] for line in listed[1:]]
        self.assertIn("[Pantrix] Set2 [Traps] 2 entries, 15 items", texts)
        self.assertRegex(texts[-1], r"^\[Pantrix\] \d+ setouts?, current Set\d+$")
        previewed = [line["text"] for line in self.send("preview 2")[1:]]
        self.assertTrue(previewed[-1].startswith("[Pantrix] Preview Set2 done: "), previewed)

        after = [game.cmd("read carried"), game.cmd("read storage"), game.cmd("read tail")]
        self.assertEqual(after, before)
        self.assertEqual(console.count("Not sent"), 0, console.lines)
        self.assertEqual(game.quit(), 0)


if __name__ == "__main__":
    unittest.main()
