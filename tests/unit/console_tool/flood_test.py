"""pantrix-console under a local flood: a program that opens many idle connections to the port for
"send" must neither keep the plug-in out, nor burn a core, nor fill the screen. Linux only: it
limits the console's open files and reads its CPU time from /proc."""
import os
import resource
import socket
import subprocess
import sys
import time
import unittest

from output_lines import Lines

EXE = sys.argv.pop(1)
OPEN_FILES = 1024  # the usual limit of a process
IDLE_CONNECTIONS = 1100  # more than the console could keep open
PROMPT = 1.0  # seconds the plug-in may wait to be accepted and served
PATIENCE = 30  # for what only has to happen eventually; the machine may be busy


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        # The fields after the command name, which may itself hold blanks, start at the state.
        fields = stat.read().rsplit(")", 1)[1].split()
    user, system = int(fields[11]), int(fields[12])
    return (user + system) / os.sysconf("SC_CLK_TCK")


def closed_by_peer(connection):
    """True when the console has closed its end (an answer before that is allowed)."""
    connection.setblocking(False)
    try:
        while connection.recv(4096):
            pass
        return True
    except BlockingIOError:
        return False
    except ConnectionError:
        return True


def limit_open_files():
    resource.setrlimit(resource.RLIMIT_NOFILE, (OPEN_FILES, OPEN_FILES))


class FloodTest(unittest.TestCase):
    def setUp(self):
        # This side needs a descriptor per connection.
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        wanted = IDLE_CONNECTIONS + 100
        if soft < wanted:
            if hard != resource.RLIM_INFINITY and hard < wanted:
                self.skipTest(f"needs {wanted} open files, the limit is {hard}")
            resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))

    def start_console(self):
        process = subprocess.Popen([EXE, "--port", "0", "--control-port", "0"],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, preexec_fn=limit_open_files)
        for stream in (process.stdin, process.stdout, process.stderr):
            self.addCleanup(stream.close)
        self.addCleanup(process.wait, PATIENCE)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        return process

    def test_idle_connections_to_the_send_port_leave_the_plugin_served(self):
        process = self.start_console()
        out, err = Lines(process.stdout), Lines(process.stderr)
        plugin_port = int(out.wait_for(r"127\.0\.0\.1:(\d+) ", PATIENCE).group(1))
        control_port = int(out.wait_for(r"through port (\d+) ", PATIENCE).group(1))

        flood = []
        self.addCleanup(lambda: [connection.close() for connection in flood])
        for _ in range(IDLE_CONNECTIONS):
            flood.append(socket.create_connection(("127.0.0.1", control_port), PATIENCE))
        # Once the console has come to the last connection, it has seen them all.
        flood[-1].settimeout(5)
        try:
            flood[-1].recv(4096)
        except OSError:
            pass

        plugin = socket.create_connection(("127.0.0.1", plugin_port), PATIENCE)
        self.addCleanup(plugin.close)
        self.assertTrue(out.wait_for("Plug-in connected", PROMPT), "the plug-in was not accepted")
        plugin.sendall(b"console [Pantrix] setout is empty")
        self.assertTrue(out.wait_for(r"\] \[Pantrix\] setout is empty", PROMPT),
                        "the plug-in's report was not shown")
        process.stdin.write(b"set 5\n")
        process.stdin.flush()
        plugin.settimeout(PROMPT)
        self.assertEqual(plugin.recv(100), b"pantrix set 5")

        # The idle connections are still open: the console waits, it does not spin.
        before = cpu_seconds(process.pid)
        time.sleep(3)
        spent = cpu_seconds(process.pid) - before
        self.assertLess(spent, 0.5, f"{spent:.2f} s of CPU time in 3 s")

        process.stdin.close()
        self.assertEqual(process.wait(PATIENCE), 0)
        out.thread.join(PATIENCE)
        err.thread.join(PATIENCE)
        said = out.lines + err.lines
        self.assertLessEqual(len(said), 12, "\n".join(said[:20]))
        # Those beyond what the console keeps open were closed at once, not left waiting.
        refused = sum(closed_by_peer(connection) for connection in flood)
        self.assertGreaterEqual(refused, IDLE_CONNECTIONS - 100)


if __name__ == "__main__":
    unittest.main()
