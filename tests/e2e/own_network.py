"""Runs one end-to-end test command with a network namespace of its own, so that games run side by
side: each plug-in connects to 127.0.0.1:50382 of its own namespace.

    own_network.py <command> [args...]

Wine makes sockets in its server process, so the namespace needs a Wine server of its own, and
so a prefix of its own: a copy of WINEPREFIX with its files hard-linked (no disk space; the
registry files, which the server rewrites, are real copies). TMPDIR is a folder of the run's own
too, which keeps the game lock of pantrix_e2e.py private.

Where no namespace can be made (not root, no unshare or ip), the command runs as it is and the
machine-wide lock in pantrix_e2e.py makes the games take turns.
"""

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

INSIDE = "PANTRIX_E2E_OWN_NETWORK"
QUIET = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}


def namespaces_work():
    if not shutil.which("unshare") or not shutil.which("ip"):
        return False
    probe = subprocess.run(["unshare", "-n", "ip", "link", "set", "lo", "up"], **QUIET)
    return probe.returncode == 0


def copy_prefix(source, target):
    subprocess.run(["cp", "-al", str(source), str(target)], check=True)
    for registry in target.glob("*.reg"):
        data = registry.read_bytes()
        registry.unlink()
        registry.write_bytes(data)


def inside(command):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    scratch = Path(tempfile.mkdtemp(prefix="pantrix-e2e-net-"))
    env = dict(os.environ)
    del env[INSIDE]
    env["WINEPREFIX"] = str(scratch / "wineprefix")
    env["TMPDIR"] = str(scratch / "tmp")
    (scratch / "tmp").mkdir()
    try:
        copy_prefix(Path(os.environ["WINEPREFIX"]), scratch / "wineprefix")
        subprocess.run(["wineserver", "-p"], env=env, **QUIET)
        # Wine's helper processes start with the prefix's first program and inherit its output
        # pipes: started here, detached, they never hold a test's pipe open.
        subprocess.run([env.get("WINE", "wine"), "wineboot"], env=env, **QUIET)
        return subprocess.call(command, env=env)
    finally:
        subprocess.run(["wineserver", "-k"], env=env, **QUIET)
        subprocess.run(["wineserver", "-w"], env=env, **QUIET)
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    command = sys.argv[1:]
    if not command:
        print(__doc__, file=sys.stderr)
        return 2
    if os.environ.get(INSIDE):
        return inside(command)
    if not os.environ.get("WINEPREFIX") or not namespaces_work():
        print("no network namespace here: the game waits for the machine-wide lock", flush=True)
        return subprocess.call(command)
    env = dict(os.environ, **{INSIDE: "1"})
    return subprocess.call(["unshare", "-n", sys.executable, "-B", __file__, *command], env=env)


if __name__ == "__main__":
    sys.exit(main())
