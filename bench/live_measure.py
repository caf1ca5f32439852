"""Measures the plug-in in the simulated game and prints the figures:

  key to refill      the refill key tapped at random phases; time from SendInput to the carried
                     items changing, as the host sees it
  command to report  "pantrix set N" on the console link; time until its report arrives
  idle cost          the host's CPU time over a quiet minute with and without pantrix.dll
  one log line       bench_log_line: a line through the MSVC-ABI stand-in loader, median
  pantrix.dll        its size and the DLLs it imports

These are measurements, not tests: nothing here passes or fails on speed. Run by scripts/measure,
which builds the files and starts Wine; by hand, PANTRIX_DLL, LOADER_DLL and THARNHOLD_EXE name
the built files (default: build/windows) and Wine must run for WINEPREFIX.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
WINDOWS = Path(os.environ.get("PANTRIX_WINDOWS_BUILD", ROOT / "build" / "windows"))
os.environ.setdefault("PANTRIX_DLL", str(WINDOWS / "src" / "plugin" / "pantrix.dll"))
os.environ.setdefault("LOADER_DLL", str(WINDOWS / "tools" / "loader" / "msvc" / "loader.dll"))
os.environ.setdefault("THARNHOLD_EXE", str(WINDOWS / "tools" / "host-sim" / "Tharnhold.exe"))
os.environ.setdefault("LOG_LINE_BENCH", str(WINDOWS / "bench" / "bench_log_line.exe"))
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from pantrix_e2e import Game  # noqa: E402

END = 35
READY = "[Pantrix] Ready..."
# The last line LoadConfiguration writes in a fresh game folder: the main loop runs after it.
CONFIGURED = "[Pantrix] NO PantrixLastSet.log"
# No supply point rule: the refill runs wherever the player stands.
SETTINGS = '{"LimitRange": false}'
# A carried item no setout holds, so that every refill changes the carried items.
RESET_CARRIED = "carried 99:1"
FIRST_DETECTION_S = 180
# After a refill the worker pauses 100 ms and then waits its 100 ms pass: a tap or a command in
# that time would wait for both. Each one starts past them, at a random phase of the idle loop.
AFTER_REFILL_S = 0.3


def say(text):
    print(text, flush=True)


def phase():
    """A random point within one 100 ms pass of the idle main loop."""
    time.sleep(AFTER_REFILL_S + random.uniform(0.0, 0.1))


def summary(values):
    return (f"median {statistics.median(values):.1f} ms, max {max(values):.1f} ms "
            f"(min {min(values):.1f} ms)")


class ConsoleStream:
    """What the plug-in sent on the console link, read as it comes."""

    def __init__(self, game):
        self.game = game
        self.data = b""

    def drain(self):
        """Drops what has arrived so far."""
        while True:
            try:
                if not self.game.console_recv(timeout=0.05):
                    raise RuntimeError("the plug-in closed the console link")
            except TimeoutError:
                break
        self.data = b""

    def wait_for(self, expected, timeout):
        self.data = self.game.console_read_until(self.data, lambda data: expected in data,
                                                 timeout)


def cpu_share(game, seconds):
    """The host's CPU time over `seconds` of wall time, in % of one core."""
    start_cpu = game.cmd("stats cpu")["cpuMs"]
    start = time.monotonic()
    time.sleep(seconds)
    cpu = game.cmd("stats cpu")["cpuMs"] - start_cpu
    wall_ms = (time.monotonic() - start) * 1000
    return 100.0 * cpu / wall_ms, cpu, wall_ms


def storage_for(setout_items):
    """Storage that covers the setout many times over, without the reset item."""
    ids = sorted({item[0] for item in setout_items if item[1] > 0})
    return "storage " + " ".join(f"{item}:5000" for item in ids)


def key_to_refill(game, taps):
    setout = game.cmd("read setout 0")
    result = f"[Pantrix] Pantrix form Set0 [{setout['name']}]"
    storage = storage_for(setout["items"])
    times, missed = [], 0
    for tap in range(taps):
        # The same work each time: item 99 goes back to storage, the setout comes out of it.
        mark = len(game.log_lines())
        game.cmd(RESET_CARRIED)
        game.cmd(storage)
        phase()
        changed = game.cmd(f"key tap {END} watch 2000")["changedAfterMs"]
        if changed is not None:
            times.append(changed)
            # The refill writes the result line last: only then may the next reset touch the
            # items.
            game.wait_for_log(result, timeout=20, after=mark)
        else:
            missed += 1
            say(f"  tap {tap + 1}: the carried items did not change within 2000 ms")
    return times, missed


def command_to_report(game, stream, commands):
    names = {n: game.cmd(f"read setout {n}")["name"] for n in range(4)}
    times = []
    for i in range(commands):
        number = i % 4
        expected = f"console [Pantrix] Pantrix form Set{number} [{names[number]}]".encode()
        stream.drain()
        phase()
        start = time.perf_counter()
        game.console_send(f"pantrix set {number}".encode())
        stream.wait_for(expected, timeout=20)
        times.append((time.perf_counter() - start) * 1000)
    return times


def dll_facts(dll):
    objdump = shutil.which("x86_64-w64-mingw32-objdump")
    if not objdump:
        return dll.stat().st_size, ["(x86_64-w64-mingw32-objdump not found)"]
    dump = subprocess.run([objdump, "-p", str(dll)], check=True, capture_output=True, text=True)
    imports = [line.split("DLL Name:", 1)[1].strip()
               for line in dump.stdout.splitlines() if "DLL Name:" in line]
    return dll.stat().st_size, imports


def log_line_cost(discard=False):
    """bench_log_line's one line of figures, run next to the stand-in loader it imports. With
    discard, the loader drops each line instead of appending it to loader.log: what is left is the
    plug-in's part (formatting, the layout check, the inserts) and the loader's stream object."""
    env = dict(os.environ)
    if discard:
        env["LOADER_DISCARD_LINES"] = "1"
    with tempfile.TemporaryDirectory(prefix="pantrix-log-bench-") as folder:
        shutil.copy(os.environ["LOADER_DLL"], Path(folder) / "loader.dll")
        shutil.copy(os.environ["LOG_LINE_BENCH"], Path(folder) / "bench_log_line.exe")
        result = subprocess.run([os.environ.get("WINE", "wine"), "bench_log_line.exe"], cwd=folder,
                                env=env, check=True, capture_output=True, text=True, timeout=300)
    lines = [line for line in result.stdout.splitlines() if line.startswith("One log line")]
    if not lines:
        raise RuntimeError(f"bench_log_line printed no figure: {result.stdout!r}")
    return lines[-1]


def measure_with_plugin(args, figures):
    say("Starting the game with pantrix.dll (waits while another live game runs on this machine)")
    with Game(console=True, files={"Pantrix-config.json": SETTINGS}) as game:
        if not game.console_connected(timeout=60):
            raise RuntimeError("the plug-in did not connect to the console side")
        say("  waiting for the plug-in's start-up (about 47 s)")
        ready = game.wait_for_log(READY, timeout=FIRST_DETECTION_S)
        game.wait_for_log(CONFIGURED, timeout=20, after=ready)
        stream = ConsoleStream(game)

        say(f"Idle cost with pantrix.dll: {args.idle} s in the main loop, no key, no command")
        figures["idle_with"] = cpu_share(game, args.idle)

        say(f"Key to refill: {args.taps} taps of End at random phases")
        figures["key"] = key_to_refill(game, args.taps)

        say(f"Command to report: {args.commands} \"pantrix set N\" commands at random phases")
        figures["command"] = command_to_report(game, stream, args.commands)
        game.quit()


def measure_without_plugin(args, figures):
    say("Starting the game without pantrix.dll")
    with Game(console=False, plugin=False) as game:
        time.sleep(args.settle)  # past Wine's own start-up work
        say(f"Idle cost without pantrix.dll: {args.idle} s")
        figures["idle_without"] = cpu_share(game, args.idle)
        game.quit()


def report(figures):
    say("")
    say("=== Figures ===")
    times, missed = figures["key"]
    if times:
        say(f"Key to refill ({len(times)} taps): {summary(times)}")
    if missed:
        say(f"  {missed} taps changed nothing within 2000 ms")
    say("  Bound: the plug-in polls the keys every 100 ms, so a tap waits about 50 ms for the next")
    say("  key check (median) and at most 100 ms, plus the refill's own work before the first write.")
    say("  Each tap comes at least 300 ms after the previous refill, when the worker is back in its")
    say("  idle loop (a refill ends with its own 100 ms pause and the loop's 100 ms wait).")
    commands = figures["command"]
    say(f"Command to report ({len(commands)} commands): {summary(commands)}")
    say("  Bound: a command is received as it arrives, while the loop waits, plus the refill;")
    say("  one that arrives during a refill waits for it to end.")
    with_share, with_cpu, with_wall = figures["idle_with"]
    without_share, without_cpu, without_wall = figures["idle_without"]
    say(f"Idle cost: host CPU {with_cpu} ms in {with_wall / 1000:.1f} s with pantrix.dll "
        f"({with_share:.2f}% of one core), {without_cpu} ms in {without_wall / 1000:.1f} s "
        f"without ({without_share:.2f}%)")
    say(f"  pantrix.dll adds {with_share - without_share:.2f}% of one core")
    say(figures["log_line"] + ", through the stand-in loader (it appends each line to loader.log)")
    say(figures["log_line_discarded"] + ", the same with the loader dropping each line "
        "(LOADER_DISCARD_LINES): the plug-in's part and the loader's stream object")
    size, imports = figures["dll"]
    say(f"pantrix.dll: {size} bytes ({size / 1024:.0f} KiB), imports {', '.join(imports)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--taps", type=int, default=30, help="refill key taps (default 30)")
    parser.add_argument("--commands", type=int, default=30, help="set commands (default 30)")
    parser.add_argument("--idle", type=float, default=60, help="seconds per idle run (default 60)")
    parser.add_argument("--settle", type=float, default=10,
                        help="seconds before the idle run without the plug-in (default 10)")
    args = parser.parse_args()

    figures = {"dll": dll_facts(Path(os.environ["PANTRIX_DLL"]))}
    try:
        say("One log line through the stand-in loader (bench_log_line)")
        figures["log_line"] = log_line_cost()
        figures["log_line_discarded"] = log_line_cost(discard=True)
        measure_with_plugin(args, figures)
        measure_without_plugin(args, figures)
    except (RuntimeError, TimeoutError, OSError) as error:
        say(f"measure: {error}")
        return 1
    report(figures)
    return 0


if __name__ == "__main__":
    sys.exit(main())
