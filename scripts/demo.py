"""A short session in the simulated game: the plug-in starts, finds the save, and refills on the
End key, on the Home key and on a command from pantrix-console; far from a camp it refuses."""

import os
import subprocess
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
WINDOWS = ROOT / "build" / "windows"
os.environ.setdefault("PANTRIX_DLL", str(WINDOWS / "src" / "plugin" / "pantrix.dll"))
os.environ.setdefault("LOADER_DLL", str(WINDOWS / "tools" / "loader" / "loader.dll"))
os.environ.setdefault("THARNHOLD_EXE", str(WINDOWS / "tools" / "host-sim" / "Tharnhold.exe"))
CONSOLE = ROOT / "build" / "native" / "tools" / "console" / "pantrix-console"
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from pantrix_e2e import Game  # noqa: E402


def say(text):
    print(f"\n>>> {text}", flush=True)


def relay(stream, prefix):
    for raw in stream:
        print(f"{prefix}{raw.decode('utf-8', 'replace').rstrip()}", flush=True)


def follow_log(game, stop):
    shown = 0
    while not stop.is_set():
        lines = game.log_texts()
        for text in lines[shown:]:
            print(f"  loader.log | {text}", flush=True)
        shown = len(lines)
        time.sleep(0.2)


def carried(game, count=4):
    items = game.cmd("read carried")["carried"][:count]
    return ", ".join(f"{item[1]}x item {item[0]}" if item[1] else "empty" for item in items)


def main():
    say("Starting pantrix-console (it listens on 127.0.0.1:50382 for the plug-in)")
    console = subprocess.Popen([str(CONSOLE), "--no-color"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    threading.Thread(target=relay, args=(console.stdout, "  console    | "), daemon=True).start()
    time.sleep(1)

    say("Starting the simulated Tharnhold.exe with the stand-in loader and pantrix.dll")
    stop = threading.Event()
    with Game(console=False) as game:
        threading.Thread(target=follow_log, args=(game, stop), daemon=True).start()
        say("The plug-in waits about 45 s for the game to come up, then looks for the save")
        game.wait_for_log("[Pantrix] Ready...", timeout=180)
        game.wait_for_log("[Pantrix] NO PantrixLastSet.log", timeout=10)
        print(f"  carried before: {carried(game)}", flush=True)

        say("Pressing End: refill from the current setout (0)")
        mark = len(game.log_lines())
        game.cmd("key tap 35")
        game.wait_for_log("[Pantrix] Pantrix form Set0 [Potions]", timeout=20, after=mark)
        print(f"  carried after:  {carried(game)}", flush=True)

        say('pantrix-console send "set 1": setout 1 becomes current, is saved and refilled')
        mark = len(game.log_lines())
        sent = subprocess.run([str(CONSOLE), "--no-color", "send", "set 1"], check=False,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        for line in sent.stdout.decode("utf-8", "replace").splitlines():
            print(f"  send       | {line}", flush=True)
        game.wait_for_log("[Pantrix] Pantrix form Set1 [Hunt]", timeout=20, after=mark)
        print(f"  carried after:  {carried(game)}", flush=True)

        say("Walking far from every camp of stage 105 and pressing End: refused")
        game.cmd("position 9000 35.5 -800")
        mark = len(game.log_lines())
        game.cmd("key tap 35")
        game.wait_for_log("[Pantrix] Too far away from supply point", timeout=20, after=mark)
        time.sleep(1)

        stop.set()
        say(f"Quitting the game: exit code {game.quit()}")
    console.stdin.close()
    console.wait(timeout=10)
    say("Done")


if __name__ == "__main__":
    main()
