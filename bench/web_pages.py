"""The console's cost with pages open: pantrix-console (the Linux build) with --web, a socket in the
plug-in's place that reports a refill result every second, and N push streams read as a browser
reads them (8 by default, the most the console serves). Prints the console's resident memory and
its CPU share every interval, then the first and last figures. A measurement, not a test.

    python3 bench/web_pages.py [--minutes 10] [--pages 8] [--console build/native/...]
"""

import argparse
import atexit
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def read_stream(port, token, received):
    stream = socket.create_connection(("127.0.0.1", port))
    stream.sendall(f"GET /events HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                   f"Cookie: pantrix_token={token}\r\n\r\n".encode())
    while True:
        chunk = stream.recv(65536)
        if not chunk:
            return
        received[0] += len(chunk)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--pages", type=int, default=8)
    parser.add_argument("--interval", type=float, default=60)
    parser.add_argument("--console", default=str(ROOT / "build/native/tools/console/pantrix-console"))
    args = parser.parse_args()

    # The console's kept token goes in a settings folder of this run's own, removed at the end.
    settings = tempfile.mkdtemp(prefix="pantrix-bench-settings-")
    atexit.register(shutil.rmtree, settings, ignore_errors=True)
    console = subprocess.Popen([args.console, "--port", "0", "--control-port", "0", "--web", "0",
                                "--no-color"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               text=True, bufsize=1,
                               env=dict(os.environ, XDG_CONFIG_HOME=settings))
    lines = []
    threading.Thread(target=lambda: [lines.append(l) for l in console.stdout], daemon=True).start()
    while not any(l.startswith("http://") for l in lines):
        time.sleep(0.1)
    port = int(re.search(r"127\.0\.0\.1:(\d+) ", lines[0]).group(1))
    found = re.search(r"http://127\.0\.0\.1:(\d+)/\?token=(\w+)",
                      next(l for l in lines if l.startswith("http://")))
    web_port, token = int(found.group(1)), found.group(2)
    plugin = socket.create_connection(("127.0.0.1", port))
    received = [0]
    for _ in range(args.pages):
        threading.Thread(target=read_stream, args=(web_port, token, received), daemon=True).start()

    def report():
        n = 0
        while True:
            plugin.sendall(f"console [Pantrix] Pantrix form Set{n % 80} [Kit {n}]".encode())
            n += 1
            time.sleep(1)

    threading.Thread(target=report, daemon=True).start()
    began = time.monotonic()
    samples = []
    last_cpu, last_at = cpu_seconds(console.pid), began
    while time.monotonic() - began < args.minutes * 60:
        time.sleep(args.interval)
        now, cpu = time.monotonic(), cpu_seconds(console.pid)
        share = 100 * (cpu - last_cpu) / (now - last_at)
        last_cpu, last_at = cpu, now
        samples.append((now - began, resident_kib(console.pid), share))
        print(f"{samples[-1][0]:6.0f} s  resident {samples[-1][1]} KiB  CPU {share:.2f} %  "
              f"pushed {received[0] // 1024} KiB", flush=True)
    console.stdin.close()
    console.wait(30)
    first, last = samples[0], samples[-1]
    print(f"{args.pages} pages, {args.minutes} min: resident {first[1]} -> {last[1]} KiB "
          f"(max {max(s[1] for s in samples)}), CPU {min(s[2] for s in samples):.2f} to "
          f"{max(s[2] for s in samples):.2f} % of a core")


if __name__ == "__main__":
    main()
