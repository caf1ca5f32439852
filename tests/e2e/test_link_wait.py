"""The main loop's wait on the console link in the live process: commands carried out as they
arrive, a held key's pace on a live link, a console program that closes its end; and, with
ConsoleReconnect, a console program started after the game and then restarted, found both times.
Two host starts (about three minutes)."""

import random
import socket
import statistics
import time
import unittest

from live_steps import (CMD, CONNECTED, CREATE_SOCKET, END, FIRST_READY, LOADING, NO_LAST_SETOUT,
                        NOT_CONNECTED, READY, form, refill_reports, slot_line, wait_for_reports)
from pantrix_e2e import CONSOLE_PORT, Game, busy_lane

# The host's demo setouts.
NAMES = {1: "Hunt", 2: "Traps"}
# No supply point rule and no storage: each command logs its line and the refill's result only.
SETTINGS = '{"LimitRange": false, "NoStock": true}'
RECONNECT_SETTINGS = '{"ConsoleReconnect": true, "LimitRange": false, "NoStock": true}'
# After a refill the worker pauses 100 ms and finishes its pass: start past both, then at a random
# point of the next 100 ms pass.
AFTER_REFILL_S = 0.3
# One try every 5 s, and room for a loaded machine.
FOUND_WITHIN_S = 9


def cpu_share(game, seconds):
    """The host's CPU time over `seconds` of wall time, in % of one core."""
    start_cpu = game.cmd("stats cpu")["cpuMs"]
    start = time.monotonic()
    time.sleep(seconds)
    cpu = game.cmd("stats cpu")["cpuMs"] - start_cpu
    return 100.0 * cpu / ((time.monotonic() - start) * 1000)


def read_until(peer, expected, timeout=20):
    """What the plug-in sends on `peer` until `expected` is among it."""
    data = b""
    deadline = time.monotonic() + timeout
    while expected not in data:
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError(f"{expected!r} not received; got {data!r}")
        peer.settimeout(left)
        chunk = peer.recv(4096)
        if not chunk:
            raise ConnectionError(f"the plug-in closed the link; got {data!r}")
        data += chunk
    return data


def listen():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", CONSOLE_PORT))
    listener.listen(1)
    return listener


def plugin_texts(game, after=0):
    return [text for text in game.log_texts()[after:] if "Pantrix" in text]


class CommandsDuringTheWait(unittest.TestCase):
    def test_commands_are_carried_out_at_once_and_a_closed_console_costs_nothing(self):
        with Game(console=True, files={"Pantrix-config.json": SETTINGS}) as game:
            self.assertTrue(game.console_connected(timeout=60))
            ready = game.wait_for_log(READY, timeout=FIRST_READY)
            game.wait_for_log(NO_LAST_SETOUT, timeout=20, after=ready)
            peer = game.console_accept()

            # Timed: beside one busy game at most.
            with busy_lane("2"):
                # Commands at random phases of the pass. How long each waited is read off the
                # plug-in's own log line for it (the loader stamps each line to the millisecond):
                # from the send to the plug-in taking the command, without the refill's work and
                # the test's own reading, which a busy machine stretches however the plug-in waits.
                mark = len(game.log_lines())
                expected_lines, sent, to_report = [], [], []
                for i in range(12):
                    number = 1 + i % 2
                    report = form(number, NAMES[number])
                    time.sleep(AFTER_REFILL_S + random.uniform(0.0, 0.1))
                    sent.append(time.time())
                    started = time.monotonic()
                    peer.sendall(f"pantrix set {number}".encode())
                    read_until(peer, b"console " + report.encode())
                    to_report.append((time.monotonic() - started) * 1000)
                    expected_lines += [f"{CMD}change setout to {number}", report]
                self.assertEqual(plugin_texts(game, mark), expected_lines)
                taken = [line.stamp for line in game.log_lines()[mark:]
                         if line.text.startswith(f"{CMD}change setout to ")]
                delays = [(stamp - at) * 1000 for stamp, at in zip(taken, sent)]
                # Served in the pass's wait, not at the next pass: a few ms on a quiet machine and
                # about 25 ms beside builds and seven other games, where the next pass would add
                # about 50 ms (median) to either. Generous bounds for a loaded machine.
                print(f"command taken: median {statistics.median(delays):.1f} ms, "
                      f"max {max(delays):.1f} ms; command to report: median "
                      f"{statistics.median(to_report):.1f} ms, max {max(to_report):.1f} ms",
                      flush=True)
                self.assertLess(statistics.median(delays), 40, delays)
                self.assertLess(max(delays), 500, delays)

                # A held key still fires once per pass: the refill's pause and the wait, five a
                # second.
                mark = len(game.log_lines())
                game.cmd(f"key down {END}")
                time.sleep(2.0)
                game.cmd(f"key up {END}")
                time.sleep(0.5)
                held = refill_reports(game, mark)
                self.assertTrue(6 <= len(held) <= 12, held)

                # The console program closes its end: its socket reads as ready for ever, and
                # the loop must sleep, not spin on it.
                peer.close()
                time.sleep(1.0)
                share = cpu_share(game, 5)
                print(f"host CPU with the console closed: {share:.2f}% of one core", flush=True)
                self.assertLess(share, 10)
                mark = len(game.log_lines())
                game.cmd(f"key tap {END}")
                wait_for_reports(game, mark, 1)
            game.quit()


class ConsoleStartedLate(unittest.TestCase):
    def test_a_console_started_after_the_game_and_restarted_is_found(self):
        files = {"Pantrix-config.json": RECONNECT_SETTINGS}
        with Game(console=False, files=files) as game:
            game.wait_for_log(NOT_CONNECTED, timeout=60)
            time.sleep(max(0.0, game.started_at + 20 - time.time()))
            listener = listen()
            self.addCleanup(listener.close)
            listener.settimeout(FOUND_WITHIN_S)
            peer, _ = listener.accept()  # during the plug-in's start-up wait
            self.addCleanup(peer.close)
            game.wait_for_log(CONNECTED, timeout=10)
            ready = game.wait_for_log(READY, timeout=FIRST_READY)
            game.wait_for_log(NO_LAST_SETOUT, timeout=20, after=ready)
            peer.sendall(b"pantrix set 1")
            read_until(peer, b"console " + form(1, NAMES[1]).encode())

            # The console program is closed, and started again a few seconds later.
            peer.close()
            listener.close()
            time.sleep(3)
            share = cpu_share(game, 3)
            self.assertLess(share, 10)
            listener = listen()
            self.addCleanup(listener.close)
            listener.settimeout(FOUND_WITHIN_S)
            peer, _ = listener.accept()
            self.addCleanup(peer.close)
            peer.sendall(b"pantrix set 2")
            read_until(peer, b"console " + form(2, NAMES[2]).encode())

            # The failed tries left no line; each connection its one "Success".
            self.assertEqual(plugin_texts(game),
                             [LOADING, CREATE_SOCKET, NOT_CONNECTED, CONNECTED, slot_line(1),
                              READY, NO_LAST_SETOUT, f"{CMD}change setout to 1",
                              form(1, NAMES[1]), CONNECTED, f"{CMD}change setout to 2",
                              form(2, NAMES[2])])
            game.quit()


if __name__ == "__main__":
    unittest.main()
