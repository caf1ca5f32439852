"""A short scene in the simulated game for a first look at Pantrix: pantrix-console starts, then
the game with the plug-in; the plug-in starts up and finds the save; a setout is chosen from the
console; on the first evening there is no camp list, so End at the camp is refused with a hint,
and "camp here", typed in the console, marks the camp; the End key refills after the player has
used some items, and storage settles the difference; undo, typed in the console, puts back what
that refill changed, storage included; far from the camp the refill is refused with the distance.
The game folder is kept.

Run by scripts/demo, which builds the files and starts Wine. By hand: PANTRIX_WINDOWS_BUILD and
PANTRIX_NATIVE_BUILD name the build folders (default build/windows and build/native),
PANTRIX_DEMO_GAME the game folder (default build/demo-game), and Wine must run for WINEPREFIX.
"""

import os
import shutil
import subprocess
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
WINDOWS = Path(os.environ.get("PANTRIX_WINDOWS_BUILD", ROOT / "build" / "windows"))
NATIVE = Path(os.environ.get("PANTRIX_NATIVE_BUILD", ROOT / "build" / "native"))
GAME_FOLDER = Path(os.environ.get("PANTRIX_DEMO_GAME", ROOT / "build" / "demo-game")).resolve()
os.environ.setdefault("PANTRIX_DLL", str(WINDOWS / "src" / "plugin" / "pantrix.dll"))
os.environ.setdefault("LOADER_DLL", str(WINDOWS / "tools" / "loader" / "msvc" / "loader.dll"))
os.environ.setdefault("THARNHOLD_EXE", str(WINDOWS / "tools" / "host-sim" / "Tharnhold.exe"))
CONSOLE = NATIVE / "tools" / "console" / "pantrix-console"
SAMPLES = ROOT / "dist" / "samples"
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from pantrix_e2e import Game  # noqa: E402

END = 35
START_UP_S = 180        # the plug-in's own waits are 45 s; room for a loaded machine
STEP_S = 30
FAR_FROM_EVERY_CAMP = "position 9000 35.5 -800"
# Enough of every item of setout 1 ("Hunt") that the scene shows no shortfall.
STORAGE = "storage 1:50 2:20 3:30 4:60 5:10 6:3 9:30 10:400"


class DemoError(Exception):
    pass


def say(text=""):
    print(text, flush=True)


def scene(text):
    time.sleep(1)  # a moment to read the last scene
    say()
    say(f">>> {text}")


class LogView:
    """Shows the loader's log as it grows, in order with the scene's own lines."""

    def __init__(self, game):
        self.game = game
        self.shown = 0
        self.searched = 0   # the line after the last one waited for

    def show_new(self):
        texts = self.game.log_texts()
        for text in texts[self.shown:]:
            say(f"  loader.log | {text}")
        self.shown = len(texts)
        return texts

    def wait_for(self, text, timeout=STEP_S, after=None):
        """Shows lines until `text` has been logged, after the line last waited for or from
        line `after` on; its index."""
        start = self.searched if after is None else after
        began = time.monotonic()
        deadline = began + timeout
        quiet_since = began
        while True:
            shown = self.shown
            texts = self.show_new()
            now = time.monotonic()
            if self.shown != shown:
                quiet_since = now
            elif now - quiet_since >= 20:
                say(f"  (waiting for {text!r}: {now - began:.0f} s so far)")
                quiet_since = now
            if text in texts[start:]:
                self.searched = texts.index(text, start) + 1
                return self.searched - 1
            if not self.game.alive():
                raise DemoError(f"the game ended while waiting for {text!r}")
            if time.monotonic() > deadline:
                raise DemoError(f"{text!r} did not appear in the loader's log within {timeout} s")
            time.sleep(0.2)


class ConsoleProgram:
    """pantrix-console, with its output shown as it comes."""

    def __init__(self):
        if not CONSOLE.is_file():
            raise DemoError(f"{CONSOLE} is missing: run scripts/demo, which builds it")
        self.lines = []
        self.searched = 0   # the line after the last one waited for
        self.process = subprocess.Popen([str(CONSOLE), "--no-color"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        threading.Thread(target=self._relay, daemon=True).start()

    def _relay(self):
        for raw in self.process.stdout:
            line = raw.decode("utf-8", "replace").rstrip()
            say(f"  console    | {line}")
            self.lines.append(line)  # after it is shown: a wait for it ends below it

    def wait_for(self, part, timeout=STEP_S):
        """Waits for a line that holds `part`, after the line last waited for."""
        deadline = time.monotonic() + timeout
        while True:
            found = [i for i in range(self.searched, len(self.lines)) if part in self.lines[i]]
            if found:
                self.searched = found[0] + 1
                return
            if self.process.poll() is not None:
                raise DemoError(f"pantrix-console ended (exit code {self.process.returncode})")
            if time.monotonic() > deadline:
                raise DemoError(f"pantrix-console did not show {part!r} within {timeout} s")
            time.sleep(0.1)

    def type(self, line):
        """A line typed into the console."""
        say(f"  typed      | {line}")
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()

    def send(self, command):
        """`pantrix-console send`, as a macro key or script would use it."""
        sent = subprocess.run([str(CONSOLE), "--no-color", "send", command], check=False,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=STEP_S)
        for line in sent.stdout.decode("utf-8", "replace").splitlines():
            say(f"  send       | {line}")
        if sent.returncode != 0:
            raise DemoError(f"pantrix-console send {command!r} failed (exit code "
                            f"{sent.returncode})")

    def close(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.close()  # the end of input quits it
                self.process.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()


def fresh_game_folder():
    if GAME_FOLDER.exists():
        if any(GAME_FOLDER.iterdir()) and not (GAME_FOLDER / "Tharnhold.exe").exists():
            raise DemoError(f"{GAME_FOLDER} holds files but no game: not removing it")
        shutil.rmtree(GAME_FOLDER)


def items(entries):
    shown = [f"item {entry[0]} x{entry[1]}" for entry in entries if entry[1] != 0]
    return ", ".join(shown) if shown else "nothing"


def carried(game):
    return game.cmd("read carried")["carried"]


def storage(game):
    return game.cmd("read storage")["storage"]


def show_storage_changes(before, after):
    changed = [(i, old, new) for i, (old, new) in enumerate(zip(before, after)) if old != new]
    if not changed:
        say("  storage: unchanged")
    for i, old, new in changed:
        was = f"item {old[0]} x{old[1]}" if old[1] else "empty"
        now = f"item {new[0]} x{new[1]}" if new[1] else "empty"
        say(f"  storage entry {i:3}: {was:>14} -> {now}")


def used_up(entries):
    """The carried items after a fight: the first two kinds half used, the rest untouched."""
    left = [f"{entry[0]}:{entry[1] // 2 if i < 2 else entry[1]}"
            for i, entry in enumerate(entries) if entry[1] != 0]
    return "carried " + " ".join(left)


def play(game, console):
    log = LogView(game)

    scene("Starting pantrix-console first: the plug-in looks for it only once, at start-up")
    console.wait_for("Waiting for the plug-in")

    scene("Starting the simulated Tharnhold.exe: the mod loader (loader.dll) loads "
          "nativePC/plugins/pantrix.dll")
    game.start()
    log.wait_for("Pantrix loading...")
    say("  The game version matched. The plug-in now waits 5 s and connects to the console.")
    log.wait_for("[Pantrix] [Console] Success")
    console.wait_for("Plug-in connected")
    say("  Then it waits 40 s for the game to come up, exactly as in the real game, and looks for")
    say("  the save in play every 3 s ...")
    log.wait_for("[Pantrix] Loaded Save Slot 1", timeout=START_UP_S)
    ready = log.wait_for("[Pantrix] Ready...")
    log.wait_for("[Pantrix] NO PantrixLastSet.log", after=ready)
    time.sleep(0.5)
    log.show_new()
    say("  Ready. The settings are the sample's defaults; the first start creates")
    say("  PantrixLastSet.log with setout 0.")

    state = game.cmd("state")
    say(f"  The player stands in stage {state['stage']} at {state['position']}, at a camp. There")
    say("  is no camp list yet: the game never shows coordinates, so Pantrix knows no camp.")
    for number in range(4):
        setout = game.cmd(f"read setout {number}")
        say(f"  setout {number} \"{setout['name']}\": {items(setout['items'])}")
    game.cmd(STORAGE)
    say(f"  carried: {items(carried(game))}")
    say(f"  storage: {items(storage(game))}")

    scene("The first evening: the player presses End at the camp")
    mark = len(game.log_lines())
    game.cmd(f"key tap {END}")
    log.wait_for("[Pantrix] Too far away from supply point", after=mark)
    log.wait_for("[Pantrix] Stage 105 has no camp listed: at a camp, camp here marks it",
                 after=mark)
    console.wait_for("camp here marks it")
    say("  Refused, and the next line says what to do.")

    scene('The player types camp here in the console: the camp is marked where they stand')
    mark = len(game.log_lines())
    console.type("camp here")
    log.wait_for("[Pantrix] Camp marked: stage 105 at [1250.0, 35.5, -800.0]", after=mark)
    console.wait_for("Camp marked: stage 105")
    camps = GAME_FOLDER / "nativePC" / "plugins" / "PantrixCamps.json"
    say(f"  PantrixCamps.json now holds: {' '.join(camps.read_text().split())}")
    say("  From now on End, and AutoRefill, work at this camp, also after a restart.")

    scene('The player chooses setout 1 from the console: pantrix-console send "set 1"')
    store_before = storage(game)
    mark = len(game.log_lines())
    console.send("set 1")
    log.wait_for("[Pantrix] [Console] change setout to 1", after=mark)
    result = log.wait_for("[Pantrix] Pantrix form Set1 [Hunt]", after=mark)
    console.wait_for("Pantrix form Set1 [Hunt]")
    saved = (GAME_FOLDER / "nativePC" / "plugins" / "PantrixLastSet.log").read_text()
    say(f"  carried now: {items(carried(game))}")
    show_storage_changes(store_before, storage(game))
    say(f"  PantrixLastSet.log now holds {saved!r}: the next start begins with setout 1.")
    mark = result + 1

    scene("A fight uses up some of the carried items")
    game.cmd(used_up(carried(game)))
    say(f"  carried: {items(carried(game))}")

    scene("The player presses End: refill from the current setout, 1")
    carried_before_refill, store_before = carried(game), storage(game)
    game.cmd(f"key tap {END}")
    log.wait_for("[Pantrix] Pantrix form Set1 [Hunt]", after=mark)
    console.wait_for("Pantrix form Set1 [Hunt]")
    say(f"  carried now: {items(carried(game))}")
    say("  The used items came out of storage:")
    show_storage_changes(store_before, storage(game))

    scene("The player changes their mind and types undo in the console: back to before the End "
          "refill")
    refilled_store = storage(game)
    mark = len(game.log_lines())
    console.type("undo")
    log.wait_for("[Pantrix] Undo: back to before the refill from Set1 [Hunt]", after=mark)
    console.wait_for("Undo: back to before the refill from Set1 [Hunt]")
    back = carried(game) == carried_before_refill and storage(game) == store_before
    say(f"  carried now: {items(carried(game))}")
    say("  The storage entries the refill took from are put back:")
    show_storage_changes(refilled_store, storage(game))
    say("  Carried items and storage are " +
        ("as before the refill." if back else "NOT as before the refill!"))
    if not back:
        raise DemoError("undo did not bring back the carried items and storage")

    scene("The player walks far away from the camp, uses items and presses End")
    game.cmd(FAR_FROM_EVERY_CAMP)
    game.cmd(used_up(carried(game)))
    carried_before, store_before = carried(game), storage(game)
    mark = len(game.log_lines())
    game.cmd(f"key tap {END}")
    log.wait_for("[Pantrix] Too far away from supply point", after=mark)
    console.wait_for("Too far away from supply point")
    console.wait_for("Nearest camp of stage 105 is")
    time.sleep(0.5)
    unchanged = carried(game) == carried_before and storage(game) == store_before
    say(f"  carried: {items(carried(game))}")
    say("  Refused: carried items and storage are " + ("unchanged." if unchanged else "CHANGED!"))
    if not unchanged:
        raise DemoError("a refused refill changed the game's memory")

    scene("Quitting the game")
    code = game.quit()
    log.show_new()
    say(f"  Tharnhold.exe exited with code {code}.")


def main():
    game = console = None
    try:
        for variable in ("PANTRIX_DLL", "LOADER_DLL", "THARNHOLD_EXE"):
            if not Path(os.environ[variable]).is_file():
                raise DemoError(f"{os.environ[variable]} is missing: run scripts/demo, which "
                                "builds it")
        fresh_game_folder()
        # No supply point list: the player marks the camp, as on a first evening.
        plugins = {"Pantrix-config.json": (SAMPLES / "Pantrix-config.json").read_text()}
        game = Game(console=False, start=False, folder=GAME_FOLDER, keep=True, files=plugins,
                    supply_points=False)
        # Before the console binds port 50382: tests and measurements use the same port.
        game.lock_port(on_wait=lambda: say(
            "  Another simulated game runs on this machine (a test or a measurement): "
            "waiting for it to end"))
        console = ConsoleProgram()
        play(game, console)
    except (DemoError, RuntimeError, TimeoutError, OSError, subprocess.SubprocessError) as error:
        say()
        say(f"demo failed: {error}")
        if game is not None and (GAME_FOLDER / "loader.log").exists():
            say(f"  the loader's log is {GAME_FOLDER / 'loader.log'}")
        return 1
    finally:
        if console is not None:
            console.close()
        if game is not None:
            game.close()

    scene("Done")
    say(f"The game folder is kept in {GAME_FOLDER}:")
    for path in sorted(GAME_FOLDER.rglob("*")):
        if path.is_file() and path.name != "wine-stderr.txt":
            say(f"  {path.relative_to(GAME_FOLDER)}")
    say(f"Play in it yourself: start {CONSOLE}, then `wine Tharnhold.exe` in that")
    say("folder, and type the simulated game's commands (tools/host-sim/README.md), e.g. `key tap 35`.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
