"""Soak: 2,000 console commands at the plug-in's full rate (one per pass of its loop), a mix of
reloads, setout choices with their refills and file writes, and invalid numbers. The host
process's handle count and memory must stay flat. One host start of about four minutes."""

import unittest

from pantrix_e2e import Game, busy_lane
from test_faults import (NO_LAST_SETOUT, Live, changed_to, changed_to_default, invalid_command,
                         last_setout_line)

WARM_UP = 50
COMMANDS = 2000
EMPTY = "[Pantrix] setout is empty"
# Growth allowed from the first to the last measurement. Seen under Wine: one handle more, the
# same committed private bytes, 8 KiB more working set. A handle kept per reload would add about
# 500, a kilobyte kept per command about 2 MiB.
MAX_MORE_HANDLES = 5
MAX_MORE_PRIVATE_BYTES = 1536 << 10
MAX_MORE_WORKING_SET = 4 << 20


def invalid_number(number):
    return f"[Pantrix] [Console] invalid setout number {number}"


class Commands:
    """The mix, sent one at a time, each once the previous one has shown its effect (a report on
    the link or a line in the log), so that no two commands share one receive."""

    def __init__(self, live):
        self.live = live
        self.current = 0
        self.sent = 0

    def reload(self):
        self.live.send(b"pantrix reload")
        self.live.expect_reload([last_setout_line(self.current)])

    def set(self, setout):
        self.live.send(f"pantrix set {setout}".encode())
        self.current = setout
        if setout == 40:
            self.live.log.take(changed_to(setout), EMPTY)
            self.live.wire.expect(EMPTY)
        else:
            self.live.expect_refill(setout, first=[changed_to(setout)], check_carried=False)

    def set_invalid(self, text, logged):
        self.live.send(b"pantrix set " + text)
        self.live.log.take(invalid_number(logged))

    def default(self):
        self.live.send(b"pantrix default")
        self.current = 0
        self.live.expect_refill(0, first=[changed_to_default(0)], check_carried=False)

    def other_word(self):
        self.live.send(b"pantrix again")
        if self.current == 40:
            self.live.log.take(invalid_command(40), EMPTY)
            self.live.wire.expect(EMPTY)
        else:
            self.live.expect_refill(self.current, first=[invalid_command(self.current)],
                                    check_carried=False)

    def run(self, count):
        mix = [
            self.reload,
            lambda: self.set(1),
            lambda: self.set_invalid(b"80", 80),
            self.reload,
            lambda: self.set(2),
            lambda: self.set_invalid(b"-1", -1),
            self.other_word,
            lambda: self.set(40),
            self.reload,
            self.default,
            lambda: self.set_invalid(b"99999999999", 2147483647),
            lambda: self.set(3),
        ]
        for _ in range(count):
            mix[self.sent % len(mix)]()
            self.sent += 1


class ConsoleSoak(unittest.TestCase):
    def test_handles_and_memory_stay_flat(self):
        with Game(console=True) as game:
            live = Live(self, game)
            live.wait_until_ready()
            live.log.take(NO_LAST_SETOUT)
            commands = Commands(live)

            # The longest busy game has a lane of its own.
            with busy_lane("1"):
                commands.run(WARM_UP)
                first = game.cmd("stats")
                print(f"\nafter {commands.sent} commands: {first}", flush=True)
                for _ in range(4):
                    commands.run(COMMANDS // 4)
                    last = game.cmd("stats")
                    print(f"after {commands.sent} commands: {last}", flush=True)

            live.assert_last_setout_file(commands.current)
            live.assert_host_runs()
            self.assertLessEqual(last["handles"] - first["handles"], MAX_MORE_HANDLES)
            self.assertLessEqual(last["privateBytes"] - first["privateBytes"],
                                 MAX_MORE_PRIVATE_BYTES)
            self.assertLessEqual(last["workingSet"] - first["workingSet"], MAX_MORE_WORKING_SET)
            self.assertEqual(live.wire.unread(), b"")
            live.quit_cleanly()


if __name__ == "__main__":
    unittest.main()
