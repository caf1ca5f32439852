"""Drives a live Pantrix start: the simulated Tharnhold.exe under Wine, the plug-in loaded by the
stand-in loader, and (optionally) the console program's side of 127.0.0.1:50382.

    with Game(console=True) as game:            # lays out a game folder and starts the host
        game.wait_for_log("[Pantrix] Ready...", timeout=120)
        game.cmd("key tap 35")                  # one control-channel command -> its JSON reply
        game.console_send(b"pantrix set 3")
        print(game.console_recv(timeout=10))
        assert game.quit() == 0

The built files come from the environment (set by the ctest registration):
PANTRIX_DLL, LOADER_DLL, THARNHOLD_EXE; WINE (default "wine") and WINEPREFIX as usual.
A start costs about 47 s before detection (the plug-in's own waits): group checks into few starts.
"""

import contextlib
import fcntl
import json
import os
import pty
import queue
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
from pathlib import Path

CONSOLE_PORT = 50382
# Every plug-in connects to 127.0.0.1:50382, so only one game runs on this machine at a time, even
# across separate test runs: a start waits for this lock.
PORT_LOCK = Path(tempfile.gettempdir()) / "pantrix-e2e-port.lock"
REPO = Path(__file__).resolve().parents[2]
SAMPLE_PLUGINS = REPO / "tools" / "host-sim" / "sample" / "nativePC" / "plugins"

# Busy games take turns in lanes for their busy part only: the start-up wait before it costs
# nothing, so games do not queue through it (see busy_lane). The folder is shared by the games of
# one run; without it (a test run by hand) a game has its lane to itself.
LANES_FOLDER = "PANTRIX_E2E_LANES"


@contextlib.contextmanager
def busy_lane(name):
    """Holds lane `name` while a game keeps the machine busy, so that the busy parts of the games
    in one lane never overlap, whatever ran beside them before. The lock goes with the process if
    the test dies."""
    folder = os.environ.get(LANES_FOLDER)
    if not folder:
        yield
        return
    Path(folder).mkdir(parents=True, exist_ok=True)
    with open(Path(folder) / f"{name}.lock", "a") as lock:
        asked = time.monotonic()
        fcntl.flock(lock, fcntl.LOCK_EX)
        waited = time.monotonic() - asked
        if waited >= 1:
            print(f"waited {waited:.0f} s for busy lane {name}", flush=True)
        try:
            yield
        finally:
            fcntl.flock(lock, fcntl.LOCK_UN)


# "2026-12-12 21:59:09.123 [1] text"
LOG_LINE = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) \[(-?\d+)\] (.*)$")


class LogLine:
    def __init__(self, stamp, level, text):
        self.stamp = stamp      # seconds since the epoch, from the line's own time
        self.level = level
        self.text = text

    def __repr__(self):
        return f"LogLine({self.level}, {self.text!r})"


def _parse_stamp(text):
    date, clock = text.split(" ")
    whole, millis = clock.split(".")
    return time.mktime(time.strptime(f"{date} {whole}", "%Y-%m-%d %H:%M:%S")) + int(millis) / 1000


def _parse_reply(line):
    """A reply line as an object, or the error to raise in its place: the reader thread must go
    on reading, or every later command would wait for a reply that never comes."""
    try:
        return json.loads(line)
    except ValueError as error:
        cut = f"{line[:120]} ... {line[-120:]}" if len(line) > 300 else line
        return RuntimeError(f"unreadable reply of {len(line)} bytes ({error}): {cut}")


def built_file(variable):
    path = os.environ.get(variable)
    if not path or not Path(path).is_file():
        raise RuntimeError(f"{variable} must name the built file (got {path!r})")
    return Path(path)


class Game:
    """One game folder and one host process in it.

    files: extra files for nativePC/plugins, name -> text or bytes (e.g. "Pantrix-config.json").
    supply_points: copy the sample StageCoordList.json (unless files names one).
    env: extra environment for the host, e.g. {"THARNHOLD_VERSION": "4109180"}.
    folder: where to lay the game out (created; must not hold a game yet); default a new temporary
    folder, removed at close unless keep (or PANTRIX_E2E_KEEP) is set.
    plugin: False lays the game out without pantrix.dll.
    pad_library: lays the stand-in gamepad library (xinput1_4.dll) into the game folder, and has
    Wine take it over its own built-in one, as Windows takes a game folder's copy.
    terminal: the host's standard error is a terminal, so that it has a console (under Wine a
    process gets one only from a terminal); what the console shows goes to wine-stderr.txt too.
    own_desktop: the host runs on a Wine desktop of its own (through Wine's explorer), so that
    moving the window in front (`front`) touches no other game running beside it; the host's exit
    code is then not seen (explorer's is).
    """

    def __init__(self, console=True, files=None, supply_points=True, env=None, start=True,
                 folder=None, keep=False, plugin=True, terminal=False, pad_library=False,
                 own_desktop=False):
        if folder is None:
            self.folder = Path(tempfile.mkdtemp(prefix="pantrix-e2e-"))
        else:
            self.folder = Path(folder)
            self.folder.mkdir(parents=True, exist_ok=True)
        self.keep = keep or bool(os.environ.get("PANTRIX_E2E_KEEP"))
        self.plugin = plugin
        self.pad_library = pad_library
        self.console = console
        self.terminal = terminal
        self.own_desktop = own_desktop
        self._terminal_copier = None
        # The console's settings (its kept web token) stay in this game's own folder: games side by
        # side share none, and a run leaves nothing in the user's or the prefix's settings.
        self.settings = self.folder / "settings"
        self.settings.mkdir(exist_ok=True)
        self.env = dict(os.environ)
        self.env.setdefault("WINEDEBUG", "-all")
        self.env["XDG_CONFIG_HOME"] = str(self.settings)
        if pad_library:
            self.env["WINEDLLOVERRIDES"] = "xinput1_4=n,b"
        self.env.update(env or {})
        self.process = None
        self._replies = queue.Queue()
        self._output = []           # every stdout line that is not a reply
        self._listener = None
        self._peer = None
        self._lock = None
        self._lay_out(files or {}, supply_points)
        if start:
            self.start()

    # --- set-up and teardown --------------------------------------------------------------------

    def _lay_out(self, files, supply_points):
        plugins = self.folder / "nativePC" / "plugins"
        plugins.mkdir(parents=True, exist_ok=True)
        shutil.copy(built_file("THARNHOLD_EXE"), self.folder / "Tharnhold.exe")
        shutil.copy(built_file("LOADER_DLL"), self.folder / "loader.dll")
        if self.plugin:
            shutil.copy(built_file("PANTRIX_DLL"), plugins / "pantrix.dll")
        if self.pad_library:
            shutil.copy(built_file("PAD_DLL"), self.folder / "xinput1_4.dll")
        if supply_points and "StageCoordList.json" not in files:
            shutil.copy(SAMPLE_PLUGINS / "StageCoordList.json", plugins / "StageCoordList.json")
        for name, content in files.items():
            mode = "wb" if isinstance(content, bytes) else "w"
            with open(plugins / name, mode) as out:
                out.write(content)

    def lock_port(self, on_wait=None):
        """Takes the machine-wide game lock now (start takes it otherwise), e.g. before a console
        program binds port 50382. on_wait() is called once if another game holds it."""
        if self._lock is not None:
            return
        lock = open(PORT_LOCK, "a")
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            if on_wait:
                on_wait()
            fcntl.flock(lock, fcntl.LOCK_EX)
        self._lock = lock

    def start(self, ready_timeout=60):
        self.lock_port()
        # The plug-in connects once, about 5 s after start: listen before the host exists.
        if self.console:
            self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            self._listener.bind(("127.0.0.1", CONSOLE_PORT))
            self._listener.listen(1)
        self._stderr = open(self.folder / "wine-stderr.txt", "ab")
        stderr = self._stderr
        if self.terminal:
            master, stderr = pty.openpty()
            self._terminal_copier = threading.Thread(
                target=self._copy_terminal, args=(master, self._stderr), daemon=True)
        self.started_at = time.time()
        try:
            wine = [self.env.get("WINE", "wine")]
            if self.own_desktop:
                wine += ["explorer", f"/desktop=pantrix-e2e-{os.getpid()}-{id(self)},800x600"]
            self.process = subprocess.Popen(
                wine + ["Tharnhold.exe"], cwd=self.folder, env=self.env,
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=stderr)
        finally:
            if self.terminal:
                os.close(stderr)  # the host holds the terminal now; the copier ends with it
                self._terminal_copier.start()
        self._reader = threading.Thread(target=self._read_stdout,
                                        args=(self.process, self._replies), daemon=True)
        self._reader.start()
        ready = self._next_reply(ready_timeout)
        if not ready.get("ok") or ready.get("event") != "ready":
            raise RuntimeError(f"host did not come up: {ready}")
        return ready

    def restart(self, ready_timeout=60):
        """Quits the host if it runs and starts it again in the same folder, with the files as
        they now are. The loader's log goes on growing: compare from len(log_lines()) before."""
        if self.alive():
            self.quit()
        for sock in (self._peer, self._listener):
            if sock:
                sock.close()
        self._peer = self._listener = None
        self._close_pipes()
        self._stderr.close()
        self._replies = queue.Queue()
        return self.start(ready_timeout)

    def _read_stdout(self, process, replies):
        for raw in process.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            if line.startswith('{"ok":'):
                replies.put(_parse_reply(line))
            else:
                self._output.append(line)
        replies.put(None)  # end of output: the host is gone

    @staticmethod
    def _copy_terminal(master, into):
        """Drains the host's terminal into the stderr file until the host closes it."""
        try:
            while True:
                data = os.read(master, 4096)
                if not data:
                    break
                into.write(data)
                into.flush()
        except (OSError, ValueError):  # EIO once no process holds the terminal
            pass
        finally:
            os.close(master)

    def _close_pipes(self):
        """Closes the ended host's pipes. stdout only once its reader has seen the end: closing
        a pipe another thread reads from would wait for that read."""
        if not self.process:
            return
        pipes = [self.process.stdin]
        if self._terminal_copier is not None:
            self._terminal_copier.join(timeout=10)
        self._reader.join(timeout=10)
        if not self._reader.is_alive():
            pipes.append(self.process.stdout)
        for pipe in pipes:
            try:
                pipe.close()
            except OSError:
                pass

    def close(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=30)
        self._close_pipes()
        for sock in (self._peer, self._listener):
            if sock:
                sock.close()
        self._peer = self._listener = None
        if getattr(self, "_stderr", None):
            self._stderr.close()
        if self._lock is not None:
            self._lock.close()  # releases the port lock
            self._lock = None
        if not self.keep:
            shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # --- the control channel --------------------------------------------------------------------

    def _next_reply(self, timeout):
        try:
            reply = self._replies.get(timeout=timeout)
        except queue.Empty:
            raise TimeoutError("no reply from the host") from None
        if reply is None:
            raise RuntimeError(f"the host ended (exit code {self.process.poll()})")
        if isinstance(reply, Exception):
            raise reply
        return reply

    def send(self, line):
        self.process.stdin.write((line + "\n").encode("utf-8"))
        self.process.stdin.flush()

    def cmd(self, line, timeout=30, check=True):
        """One command; returns its reply. With check, an error reply raises."""
        self.send(line)
        reply = self._next_reply(timeout)
        if check and not reply.get("ok"):
            raise RuntimeError(f"{line!r} failed: {reply.get('error')}")
        return reply

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def front(self, window=None):
        """Brings "game" or "other" (another program's window) to the front when given; returns
        which window is in front: "game", "other", "desktop", "none" or "another"."""
        return self.cmd("foreground" + (f" {window}" if window else ""))["front"]

    def quit(self, timeout=60):
        """Asks the host to quit; returns its exit code."""
        self.cmd("quit")
        return self.process.wait(timeout=timeout)

    # --- the loader's log -----------------------------------------------------------------------

    def log_lines(self):
        path = self.folder / "loader.log"
        if not path.exists():
            return []
        lines = []
        for raw in path.read_bytes().decode("utf-8", "replace").splitlines():
            match = LOG_LINE.match(raw)
            if match:
                lines.append(LogLine(_parse_stamp(match[1]), int(match[2]), match[3]))
        return lines

    def log_texts(self):
        return [line.text for line in self.log_lines()]

    def wait_for_log(self, text, timeout, after=0, count=1):
        """Waits until `text` is a whole log line `count` times from line index `after` on;
        returns the index of the last one. Fails early if the host ends."""
        deadline = time.time() + timeout
        while True:
            lines = self.log_lines()
            found = [i for i in range(after, len(lines)) if lines[i].text == text]
            if len(found) >= count:
                return found[count - 1]
            if not self.alive():
                raise RuntimeError(f"host ended while waiting for {text!r}: {self.log_texts()}")
            if time.time() > deadline:
                raise TimeoutError(f"{text!r} not logged within {timeout} s: {self.log_texts()}")
            time.sleep(0.2)

    # --- the console program's side -------------------------------------------------------------

    def console_accept(self, timeout=30):
        """Waits for the plug-in's connection."""
        if self._peer is None:
            self._listener.settimeout(timeout)
            self._peer, _ = self._listener.accept()
        return self._peer

    def console_connected(self, timeout):
        try:
            self.console_accept(timeout)
            return True
        except socket.timeout:
            return False

    def console_send(self, data):
        self.console_accept().sendall(data)

    def console_recv(self, timeout=10, size=4096):
        """Bytes the plug-in sent, b"" when it closed; TimeoutError when nothing came."""
        peer = self.console_accept()
        peer.settimeout(timeout)
        try:
            return peer.recv(size)
        except socket.timeout:
            raise TimeoutError("nothing from the plug-in") from None

    def console_read_until(self, data, done, timeout):
        """Appends what the plug-in sends to `data` until done(data) holds, and returns it.
        TimeoutError when time runs out first, ConnectionError when the plug-in closes the link;
        both carry what came."""
        deadline = time.monotonic() + timeout
        while not done(data):
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"not received within {timeout} s; got {data!r}")
            try:
                chunk = self.console_recv(timeout=left)
            except TimeoutError:
                continue
            if not chunk:
                raise ConnectionError(f"the plug-in closed the console link; got {data!r}")
            data += chunk
        return data
