"""The pantrix-console executable as a player or a script runs it: options, exit codes, stdin."""
import re
import socket
import subprocess
import sys
import unittest

EXE = sys.argv.pop(1)
PATIENCE = 30  # seconds; the machine may be busy


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run(*args):
    return subprocess.run([EXE, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=PATIENCE, text=True)


class Console:
    """A console on free ports with its standard input and output on pipes."""

    def __init__(self):
        self.process = subprocess.Popen([EXE, "--port", "0", "--control-port", "0"],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, bufsize=1)
        self.port = int(re.search(r"127\.0\.0\.1:(\d+) ", self.line()).group(1))
        self.control_port = int(re.search(r"port (\d+) ", self.line()).group(1))

    def line(self):
        # A test that hangs here is ended by ctest's timeout.
        return self.process.stdout.readline()

    def wait_for(self, text):
        while True:
            line = self.line()
            if not line or text in line:
                return line

    def close(self):
        self.process.stdin.close()
        return self.process.wait(PATIENCE)


class CliTest(unittest.TestCase):
    def test_takes_commands_and_reports_and_ends_with_its_input(self):
        console = Console()
        plugin = socket.create_connection(("127.0.0.1", console.port), timeout=PATIENCE)
        self.assertIn("Plug-in connected", console.wait_for("Plug-in connected"))
        plugin.sendall(b"console [Pantrix] Pantrix form Set5 [Hunting]console [Pantrix] set")
        plugin.sendall(b"out is empty")
        self.assertTrue(console.line().endswith("] [Pantrix] Pantrix form Set5 [Hunting]\n"))
        self.assertTrue(console.line().endswith("] [Pantrix] setout is empty\n"))
        console.process.stdin.write("set 7\n")
        self.assertEqual(plugin.recv(100), b"pantrix set 7")

        sent = run("send", "--control-port", str(console.control_port), "reload")
        self.assertEqual(sent.returncode, 0, sent.stderr)
        self.assertEqual(sent.stdout, "Sent: pantrix reload\n")
        self.assertEqual(plugin.recv(100), b"pantrix reload")

        refused = run("send", "--control-port", str(console.control_port), "set", "80")
        self.assertEqual(refused.returncode, 1)
        self.assertIn("setout 80 does not exist", refused.stderr)
        plugin.close()
        self.assertEqual(console.close(), 0)
        # Not a terminal: no colour codes.
        self.assertNotIn("\x1b", console.process.stdout.read())

    def test_quit_ends_the_console(self):
        console = Console()
        console.process.stdin.write("quit\n")
        self.assertEqual(console.process.wait(PATIENCE), 0)

    def test_port_taken(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            result = run("--port", str(taken.getsockname()[1]), "--control-port", "0")
        self.assertEqual(result.returncode, 1)
        self.assertIn("is already in use", result.stderr)

    def test_remote_bind_needs_allow_remote(self):
        result = run("--bind", "0.0.0.0", "--port", "0", "--control-port", "0")
        self.assertEqual(result.returncode, 2)
        self.assertIn("--allow-remote", result.stderr)

    def test_send_without_console(self):
        result = run("send", "--control-port", str(free_port()), "set 5")
        self.assertEqual(result.returncode, 1)
        self.assertIn("No pantrix-console is running", result.stderr)

    def test_check_without_game_folder(self):
        result = run("check", "/nonexistent/game")
        self.assertEqual(result.returncode, 1)
        self.assertIn("There is no nativePC/plugins folder", result.stderr)


if __name__ == "__main__":
    unittest.main()
