"""The console's web page server as a browser, a foreign web site and a flood reach it: what it
serves, what it refuses without doing anything, its bounds, that the console ends cleanly with
pages open, and --web-lan in a network namespace of its own. A socket stands in for the plug-in
and sees every command that reaches it."""
import http.client
import os
import pty
import re
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import qr_image
from output_lines import Lines

EXE = sys.argv.pop(1)
PATIENCE = 30  # seconds; the machine may be busy


class Console:
    """A console on free ports with its page, and a socket in the plug-in's place. With `lan`,
    the page is served on every interface (the printed address is then `address`'s)."""

    def __init__(self, lan=False, address=r"127\.0\.0\.1", first="0 setouts, current Set0",
                 config=None, web_port=0, extra=()):
        # The page's token is kept in a settings folder of the test's own: a new one unless given.
        if config is None:
            config = tempfile.mkdtemp(prefix="pantrix-web-config-")
            self.own_config = config
        self.config = config
        self.process = subprocess.Popen(
            [EXE, "--port", "0", "--control-port", "0", "--web", str(web_port), "--no-color"] +
            (["--web-lan"] if lan else []) + list(extra),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
            bufsize=1, env=dict(os.environ, XDG_CONFIG_HOME=config))
        self.output = Lines(self.process.stdout)
        port = int(self.wait_for(r"Waiting for the plug-in on 127\.0\.0\.1:(\d+) ").group(1))
        found = self.wait_for(rf"^http://({address}):(\d+)/\?token=([0-9a-f]{{32}})$")
        self.address, self.token = found.group(1), found.group(3)
        self.web_port = int(found.group(2))
        self.host = f"{self.address}:{self.web_port}"
        self.plugin_port = port
        self.plugin = socket.create_connection(("127.0.0.1", port), timeout=PATIENCE)
        self.wait_for("Plug-in connected")
        # Its first report (a key's refill, say): it takes commands from now on.
        self.plugin.sendall(f"console [Pantrix] {first}".encode())
        self.wait_for(r"\] \[Pantrix\] " + re.escape(first))

    def wait_for(self, pattern, timeout=PATIENCE):
        found = self.output.wait_for(pattern, timeout)
        if not found:
            raise TimeoutError(f"{pattern!r} not shown: {self.output.lines}")
        return found

    def count(self, pattern):
        return self.output.count(pattern)

    def request(self, method, path, body=None, host=None, origin=None, cookie=True,
                token_in_query=False):
        """(status, headers, body) of one request; the page's own unless told otherwise."""
        connection = http.client.HTTPConnection(self.address, self.web_port, timeout=PATIENCE)
        if token_in_query:
            path += ("&" if "?" in path else "?") + "token=" + self.token
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        connection.putheader("Host", host or self.host)
        if origin:
            connection.putheader("Origin", origin)
        if cookie:
            connection.putheader("Cookie", f"pantrix_token={self.token}")
        data = body.encode() if isinstance(body, str) else body
        if data is not None:
            connection.putheader("Content-Length", str(len(data)))
        connection.endheaders(data)
        response = connection.getresponse()
        result = response.status, dict(response.getheaders()), response.read().decode()
        connection.close()
        return result

    def act(self, command, **kwargs):
        kwargs.setdefault("origin", "http://" + self.host)
        return self.request("POST", "/action", command, **kwargs)

    def plugin_received(self, wait=0.5):
        """What reached the plug-in within `wait` seconds."""
        self.plugin.settimeout(wait)
        data = b""
        try:
            while True:
                chunk = self.plugin.recv(4096)
                if not chunk:
                    break
                data += chunk
        except socket.timeout:
            pass
        return data

    def type(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def close(self):
        """The exit code, after the end of input (if it still runs)."""
        if not self.process.stdin.closed:
            self.process.stdin.close()
        self.plugin.close()
        code = self.process.wait(PATIENCE)
        if getattr(self, "own_config", None):
            shutil.rmtree(self.own_config, ignore_errors=True)
        return code


def open_stream(console):
    """An open push stream: the socket after the response's header."""
    stream = socket.create_connection(("127.0.0.1", console.web_port), timeout=PATIENCE)
    stream.sendall(f"GET /events HTTP/1.1\r\nHost: {console.host}\r\n"
                   f"Cookie: pantrix_token={console.token}\r\n\r\n".encode())
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = stream.recv(4096)
        if not chunk:
            break
        head += chunk
    return stream, head


def finish(stream):
    """Closes a socket with a FIN, as a browser closes a page: after reading what came (unread
    data would make it a reset)."""
    stream.settimeout(0.2)
    try:
        while stream.recv(65536):
            pass
    except socket.timeout:
        pass
    stream.close()


def reset(stream):
    """Closes a socket with a reset, as a page whose phone drops off the network may end."""
    stream.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    stream.close()


class WebTest(unittest.TestCase):
    def setUp(self):
        self.console = Console()
        self.addCleanup(self.check_exit)

    def check_exit(self):
        console = self.console
        self.assertEqual(console.close(), 0, console.output.lines)

    def test_the_printed_address_opens_the_page_and_keeps_its_token_in_a_strict_cookie(self):
        console = self.console
        status, headers, body = console.request("GET", "/", cookie=False, token_in_query=True)
        self.assertEqual(status, 200)
        self.assertIn("<title>Pantrix</title>", body)
        self.assertEqual(headers["Set-Cookie"],
                         f"pantrix_token={console.token}; Path=/; Max-Age=34560000; HttpOnly; "
                         "SameSite=Strict")
        self.assertIn("default-src 'none'", headers["Content-Security-Policy"])
        self.assertNotIn("http://", re.sub(r"http://www\.w3\.org[^\"]*", "", body))
        # By the cookie, as the page's own requests come.
        self.assertEqual(console.request("GET", "/")[0], 200)

    def test_a_refused_answer_never_carries_the_token_s_cookie_on_a_kept_connection(self):
        console = self.console
        connection = http.client.HTTPConnection(console.address, console.web_port,
                                                timeout=PATIENCE)
        # (what, path, headers, its status, whether its answer sets the cookie)
        steps = [
            ("the printed address", f"/?token={console.token}", {}, 200, True),
            ("without the token", "/", {}, 403, False),
            ("by the cookie", "/", {"Cookie": f"pantrix_token={console.token}"}, 200, False),
            ("the token, then a path that is not there", f"/nothing?token={console.token}", {},
             404, False),
        ]
        for what, path, headers, status, sets_cookie in steps:
            with self.subTest(what):
                try:
                    connection.request("GET", path, headers={"Host": console.host, **headers})
                    response = connection.getresponse()
                except (ConnectionError, http.client.RemoteDisconnected):
                    # A console may close the connection after a refusal: the next request
                    # comes on a new one, as a browser's would.
                    connection.close()
                    connection.request("GET", path, headers={"Host": console.host, **headers})
                    response = connection.getresponse()
                response.read()
                self.assertEqual(response.status, status)
                self.assertEqual("Set-Cookie" in response.headers, sets_cookie,
                                 dict(response.headers))
        connection.close()

    def test_refused_requests_do_nothing_and_the_page_s_own_action_goes_to_the_plug_in(self):
        console = self.console
        refused = [
            ("no token", console.act("set 2", cookie=False), 403),
            ("wrong token in the query",
             console.request("POST", "/action?token=" + "0" * 32, "set 2", cookie=False,
                             origin="http://" + console.host), 403),
            ("foreign origin", console.act("set 2", origin="https://evil.example"), 403),
            ("no origin", console.request("POST", "/action", "set 2"), 403),
            ("wrong host", console.act("set 2", host=f"evil.example:{console.web_port}",
                                       origin=f"http://evil.example:{console.web_port}"), 403),
            ("by GET", console.request("GET", "/action?set%202"), 405),
            ("not a page command", console.act("quit"), 400),
            ("body over 4 KB", console.act("set 2" + " " * 4096), 413),
        ]
        for what, (status, _, _), expected in refused:
            self.assertEqual(status, expected, what)
        self.assertEqual(console.plugin_received(), b"")
        self.assertTrue(console.process.poll() is None)

        status, _, body = console.act("set 2")
        # It waits its turn; the page state says when it has gone out.
        self.assertEqual((status, body), (202, "waiting 1\n"))
        self.assertEqual(console.plugin_received(), b"pantrix set 2")
        console.wait_for(r"\] Sent: pantrix set 2 \(from the web page\)$")

    def test_the_page_s_own_refresh_is_not_printed_but_a_key_s_report_meanwhile_is(self):
        console = self.console
        table = ["[Pantrix] Preview Set2 [Kit]: item 7 2 -> 5 (storage 40 -> 37)",
                 "[Pantrix] Preview Set2 done: storage has enough; a refill is allowed here"]
        key = "[Pantrix] Pantrix form Set4 [Hunting]"  # End, pressed meanwhile
        for refresh in (True, False):
            with self.subTest("refresh" if refresh else "asked for by the player"):
                status, _, _ = console.request(
                    "POST", "/action?refresh=1" if refresh else "/action", "preview 2",
                    origin="http://" + console.host)
                self.assertEqual(status, 202)
                self.assertEqual(console.plugin_received(), b"pantrix preview 2")
                for report in (table[0], key, table[1]):
                    console.plugin.sendall(b"console " + report.encode())
                    time.sleep(0.05)
                # The key's report is printed either way; the closing line comes last.
                console.wait_for(r"\] " + re.escape(key) + "$")
                marker = f"[Pantrix] {'3' if refresh else '4'} setouts, current Set2"
                console.type("list")
                self.assertEqual(console.plugin_received(), b"pantrix list")
                console.plugin.sendall(b"console " + marker.encode())
                console.wait_for(r"\] " + re.escape(marker))
                printed = 0 if refresh else 1
                for line in table:
                    self.assertEqual(console.count(r"\] " + re.escape(line)), 1 - refresh, line)
                self.assertEqual(console.count(r"\] Sent: pantrix preview 2 "), printed)
                self.assertEqual(console.count(r"\] " + re.escape(key) + "$"), 2 - refresh)

    def test_no_more_than_eight_pages_and_a_slow_one_holds_up_nobody(self):
        console = self.console
        streams = [open_stream(console) for _ in range(8)]
        for _, head in streams:
            self.assertIn(b"200 OK", head)
            self.assertIn(b"text/event-stream", head)
        ninth, head = open_stream(console)
        self.assertIn(b"503", head)
        ninth.close()

        # Seven pages stop reading; the plug-in reports far more than their buffers hold.
        reader = streams[0][0]
        got = bytearray()
        stop = threading.Event()

        def read():
            reader.settimeout(0.2)
            while not stop.is_set():
                try:
                    chunk = reader.recv(65536)
                except socket.timeout:
                    continue
                if not chunk:
                    break
                got.extend(chunk)

        thread = threading.Thread(target=read, daemon=True)
        thread.start()
        padding = "x" * 900
        for i in range(2000):
            console.plugin.sendall(f"console [Pantrix] report {i} {padding}".encode())
        console.wait_for(r"\] \[Pantrix\] report 1999 ", timeout=60)
        status, _, _ = console.act("undo")
        self.assertEqual(status, 202)
        deadline = time.monotonic() + PATIENCE
        while b"report 1999 " not in got and time.monotonic() < deadline:
            time.sleep(0.1)
        stop.set()
        thread.join()
        self.assertIn(b"report 1999 ", got)

        # The silent ones were dropped, which made room for new pages.
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            again, head = open_stream(console)
            again.close()
            if b"200 OK" in head:
                break
            time.sleep(0.5)
        self.assertIn(b"200 OK", head)
        for stream, _ in streams:
            stream.close()

    def test_a_closed_page_frees_its_place_at_once(self):
        console = self.console
        streams = [open_stream(console)[0] for _ in range(8)]
        for how, end in (("closed", finish), ("reset", reset)):
            with self.subTest(how):
                full, head = open_stream(console)
                full.close()
                self.assertIn(b"503", head)
                end(streams.pop())
                deadline = time.monotonic() + 1.5
                while True:
                    again, head = open_stream(console)
                    if b"200 OK" in head or time.monotonic() > deadline:
                        break
                    again.close()
                    time.sleep(0.1)
                self.assertIn(b"200 OK", head, "still no place 1.5 s after a page was closed")
                streams.append(again)
        for stream in streams:
            stream.close()

    def test_a_flood_of_connections_without_the_token_leaves_the_page_its_place(self):
        console = self.console
        flood = []
        for _ in range(300):
            try:
                flood.append(socket.create_connection(("127.0.0.1", console.web_port), timeout=5))
            except OSError:
                break
        console.wait_for(r"Web page: more than 32 connections at once: closing the oldest")
        # The page gets in while the flood's connections are still open.
        self.assertEqual(console.request("GET", "/")[0], 200)
        for connection in flood:
            connection.close()
        self.assertEqual(console.count("closing the oldest"), 1)

    def test_the_page_gets_in_while_requests_without_the_token_come_and_go(self):
        console = self.console
        stop = threading.Event()

        def refuser():
            # Keeps one connection and sends a refused GET on it again and again.
            while not stop.is_set():
                try:
                    connection = http.client.HTTPConnection("127.0.0.1", console.web_port,
                                                            timeout=5)
                    while not stop.is_set():
                        connection.request("GET", "/", headers={"Host": console.host})
                        connection.getresponse().read()
                        time.sleep(0.05)
                except (OSError, http.client.HTTPException):
                    pass

        def slowloris():
            # Sends a request's head a byte at a time and never finishes it.
            while not stop.is_set():
                try:
                    with socket.create_connection(("127.0.0.1", console.web_port),
                                                  timeout=5) as connection:
                        for byte in b"GET / HTTP/1.1\r\nHost: " + console.host.encode():
                            if stop.is_set():
                                break
                            connection.sendall(bytes([byte]))
                            time.sleep(0.2)
                except OSError:
                    pass

        for name, kind in (("40 keep-alive refusers", refuser), ("slowloris", slowloris)):
            with self.subTest(name):
                stop.clear()
                threads = [threading.Thread(target=kind, daemon=True) for _ in range(40)]
                for thread in threads:
                    thread.start()
                time.sleep(1)
                got_in = 0
                for _ in range(40):
                    try:
                        got_in += console.request("GET", "/")[0] == 200
                    except (OSError, http.client.HTTPException):
                        pass
                    time.sleep(0.05)
                stop.set()
                for thread in threads:
                    thread.join()
                self.assertEqual(got_in, 40)


class QuitTest(unittest.TestCase):
    """However the console is ended, with every page place taken, a request half sent and an idle
    connection, it closes them and exits with code 0."""

    def test_the_console_ends_cleanly_with_pages_open(self):
        ways = [("typed quit", lambda console: console.type("quit")),
                ("end of input", lambda console: console.process.stdin.close())]
        for how, end in ways:
            with self.subTest(how):
                console = Console()
                self.addCleanup(console.process.kill)
                sockets = [open_stream(console)[0] for _ in range(8)]
                half = socket.create_connection(("127.0.0.1", console.web_port))
                half.sendall(f"GET /events HTTP/1.1\r\nHost: {console.host}\r\n".encode())
                sockets += [half, socket.create_connection(("127.0.0.1", console.web_port))]
                console.plugin.sendall(b"console [Pantrix] a report for the open pages")
                console.wait_for(r"\] \[Pantrix\] a report for the open pages")
                end(console)
                self.assertEqual(console.close(), 0, console.output.lines)
                for stream in sockets:
                    stream.close()


# A network of the test's own: a private address on a link that leads nowhere (a dummy, or where
# the kernel has none, a bridge without ports or a pair of links with both ends inside), and a
# default route over it, so that the console can tell which address is this machine's. Nothing
# leaves the namespace.
class KeptAddressTest(unittest.TestCase):
    """The page's address is the same from run to run: its token is kept in the settings folder
    (XDG_CONFIG_HOME here); --new-token makes a new one, and the old address is then refused with
    an answer that says so. Under the address, its QR code, as a terminal shows it."""

    def test_the_token_is_kept_and_renewed_and_the_old_one_is_refused_saying_why(self):
        config = tempfile.mkdtemp(prefix="pantrix-web-config-")
        self.addCleanup(shutil.rmtree, config, ignore_errors=True)
        tokens = []
        for extra in ((), (), ("--new-token",), ()):
            console = Console(config=config, extra=extra)
            tokens.append(console.token)
            if extra:
                console.wait_for(r"\] A new token for the web page \(--new-token\), kept in "
                                 + re.escape(os.path.join(config, "pantrix", "web-token")) +
                                 ": the page's old address and its bookmarks no longer work\.$")
                for old in (f"/?token={tokens[0]}", "/"):
                    status, headers, body = console.request("GET", old, cookie=False)
                    self.assertEqual(status, 403)
                    self.assertNotIn("Set-Cookie", headers)
                    self.assertIn("a console started with --new-token has a new address; the old "
                                  "one no longer works", body)
            self.assertEqual(console.request("GET", "/", cookie=False, token_in_query=True)[0],
                             200)
            self.assertEqual(console.close(), 0, console.output.lines)
        self.assertEqual(tokens[1], tokens[0])
        self.assertNotEqual(tokens[2], tokens[0])
        self.assertEqual(tokens[3], tokens[2])
        with open(os.path.join(config, "pantrix", "web-token")) as kept:
            self.assertEqual(kept.read(), tokens[3] + "\n")
        self.assertEqual(os.stat(os.path.join(config, "pantrix", "web-token")).st_mode & 0o777,
                         0o600)

    def test_a_camera_reads_the_printed_address_from_the_terminal_dark_or_light(self):
        # (what, how the console runs, the terminal themes the code is read on)
        cases = [
            ("colours, on a terminal", "terminal", (qr_image.DARK_THEME, qr_image.LIGHT_THEME)),
            ("no colours, into a pipe", "pipe", (qr_image.DARK_THEME,)),
            ("--web-lan", "lan pipe", (qr_image.DARK_THEME,)),
        ]
        for what, how, themes in cases:
            with self.subTest(what):
                lines = console_lines("terminal" in how, ["--web-lan"] if "lan" in how else [])
                address = next(line for line in lines if line.startswith("http://"))
                code = qr_image.code_lines(lines, address)
                self.assertGreater(len(code), 10, lines)
                self.assertEqual(all(line.startswith("\x1b[30;107m") for line in code),
                                 "terminal" in how, code)
                for theme in themes:
                    self.assertEqual(qr_image.decode(qr_image.render(code, theme)), [address],
                                     theme)
        lines = console_lines(False, ["--no-qr"])
        address = next(line for line in lines if line.startswith("http://"))
        self.assertEqual(qr_image.code_lines(lines, address), [])


def console_lines(terminal, extra):
    """What a console with its page prints before it ends at the end of its input, on a terminal
    of its own or into a pipe."""
    config = tempfile.mkdtemp(prefix="pantrix-web-config-")
    try:
        command = [EXE, "--port", "0", "--control-port", "0", "--web", "0"] + extra
        env = dict(os.environ, XDG_CONFIG_HOME=config)
        env.pop("NO_COLOR", None)
        if not terminal:
            done = subprocess.run(command, input="", capture_output=True, text=True, env=env,
                                  timeout=PATIENCE)
            return done.stdout.splitlines()
        controller, terminal_end = pty.openpty()
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=terminal_end,
                                   stderr=terminal_end, env=env)
        os.close(terminal_end)
        output = b""
        deadline = time.monotonic() + PATIENCE
        # Once the code is out and the console waits for the plug-in, the input ends.
        while time.monotonic() < deadline and not re.search(rb"http://\S+\r\n(?:.*\r\n){5}",
                                                           output):
            if select.select([controller], [], [], 0.5)[0]:
                output += os.read(controller, 65536)
        process.stdin.close()
        while True:
            try:
                chunk = os.read(controller, 65536)
            except OSError:
                break  # the console has gone
            if not chunk:
                break
            output += chunk
        process.wait(PATIENCE)
        os.close(controller)
        return output.decode().split("\r\n")
    finally:
        shutil.rmtree(config, ignore_errors=True)


OWN_ADDRESS = "10.200.0.1"
OWN_NETWORK = "PANTRIX_WEB_TEST_OWN_NETWORK"
LINKS = (["type", "dummy"], ["type", "bridge"], ["type", "veth", "peer", "name", "d1"])


def make_own_network():
    links = subprocess.run(["ip", "-o", "link"], capture_output=True, text=True, check=True)
    if [line.split(":")[1].strip() for line in links.stdout.splitlines()] != ["lo"]:
        raise RuntimeError("not in a network namespace of its own: " + links.stdout)
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    for kind in LINKS:
        if subprocess.run(["ip", "link", "add", "d0", *kind], capture_output=True).returncode == 0:
            break
    else:
        raise RuntimeError("no link of any kind could be made in the namespace")
    for command in (["ip", "addr", "add", OWN_ADDRESS + "/24", "dev", "d0"],
                    ["ip", "link", "set", "d0", "up"],
                    ["ip", "link", "set", "d1", "up"] if "veth" in kind else None,
                    ["ip", "route", "add", "default", "dev", "d0"]):
        if command:
            subprocess.run(command, check=True)


class LanTest(unittest.TestCase):
    """--web-lan, in a network namespace of the test's own: the console says once that it listens
    on every interface and prints the address with the namespace's own address and the token;
    at that address a request with the token is served, one without it refused, and an action
    from a page opened there reaches the plug-in. The test runs itself again inside the
    namespace."""

    def test_the_page_on_every_interface_says_so_and_keeps_the_token_rule(self):
        if os.environ.get(OWN_NETWORK):
            self.check_on_every_interface()
            return
        if os.geteuid() != 0 or not shutil.which("unshare") or not shutil.which("ip"):
            self.skipTest("a network namespace needs root, unshare and ip")
        probe = subprocess.run(["unshare", "-n", "ip", "link", "set", "lo", "up"],
                               capture_output=True)
        if probe.returncode != 0:
            self.skipTest("no network namespace can be made here: " + probe.stderr.decode())
        inside = subprocess.run(
            ["unshare", "-n", sys.executable, __file__, EXE, "LanTest"],
            env=dict(os.environ, **{OWN_NETWORK: "1"}), capture_output=True, text=True,
            timeout=PATIENCE * 3)
        self.assertEqual(inside.returncode, 0, inside.stdout + inside.stderr)
        self.assertRegex(inside.stderr, r"Ran 1 test.*\n+OK\n")

    def check_on_every_interface(self):
        make_own_network()
        console = Console(lan=True, address=re.escape(OWN_ADDRESS))
        self.addCleanup(console.close)
        self.assertEqual(console.host, f"{OWN_ADDRESS}:{console.web_port}")
        self.assertEqual(console.count(r"^\[[0-9:.]+\] The web page listens on every network "
                                       r"interface \(--web-lan\)"), 1, console.output.lines)
        self.assertEqual(console.count("this computer only"), 0, console.output.lines)
        own = "http://" + console.host
        # (what, request at the printed address, its status)
        cases = [
            ("the printed address", lambda: console.request("GET", "/", cookie=False,
                                                            token_in_query=True), 200),
            ("without the token", lambda: console.request("GET", "/", cookie=False), 403),
            ("an action without the token", lambda: console.act("set 3", cookie=False), 403),
            ("an action from another site",
             lambda: console.act("set 3", origin="https://evil.example"), 403),
            ("the page's own action", lambda: console.act("set 2", origin=own), 202),
        ]
        for what, request, expected in cases:
            with self.subTest(what):
                self.assertEqual(request()[0], expected)
        self.assertEqual(console.plugin_received(), b"pantrix set 2")


if __name__ == "__main__":
    unittest.main()
