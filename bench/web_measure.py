"""From a click on "Refill" in the web page to the result in its "Reports": pantrix-console.exe
--web beside the simulated game under Wine, the page in headless chromium, 30 clicks (setouts 2
and 3 in turn, so that each result is its own) at random pauses, each a moment after the page has
shown the chosen setout's preview. Beside it, the console's own
command to report time for the same commands (from its "Sent:" line to the result's line), and,
from a relay between the plug-in and the console that notes when bytes pass: the plug-in's own
answer time (the command's bytes passing to the result's bytes passing) and the plug-in's send to
the console's line (a report's bytes passing to the console's line for it), for every report and
for the results alone. A measurement, not a test; run by scripts/measure with Debian's python3
(python3-selenium).
"""

import argparse
import random
import re
import shutil
import socket
import statistics
import threading
import sys
import tempfile
import time
from datetime import datetime
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from live_steps import FIRST_READY, READY  # noqa: E402
from pantrix_e2e import Game  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402
from test_console_program import ConsoleProgram  # noqa: E402
from test_web_page import NEAR_CAMP, browser  # noqa: E402

# Clicks "Refill" and resolves with the milliseconds until a report holding `expected` is shown.
CLICK_TO_REPORT = """
const [expected, done] = [arguments[0], arguments[arguments.length - 1]];
const reports = document.getElementById("reports");
const began = performance.now();
const seen = new MutationObserver(() => {
  if (reports.firstChild && reports.firstChild.textContent.includes(expected)) {
    seen.disconnect();
    done(performance.now() - began);
  }
});
seen.observe(reports, {childList: true});
document.getElementById("refill").click();
"""


PLUGIN_PORT = 50382
CONSOLE_PORT = 50392  # the console listens here; the relay takes the plug-in's port


class Relay:
    """Takes the plug-in's connection on its port and passes the bytes both ways to the console,
    noting when each receive passed: (time, "to plug-in" or "to console", bytes)."""

    def __init__(self):
        self.passed = []
        self.listener = socket.create_server(("127.0.0.1", PLUGIN_PORT))
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        plugin, _ = self.listener.accept()
        console = socket.create_connection(("127.0.0.1", CONSOLE_PORT))
        for sock in (plugin, console):
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=self.pass_on, args=(console, plugin, "to plug-in"),
                         daemon=True).start()
        self.pass_on(plugin, console, "to console")

    def pass_on(self, source, target, direction):
        while True:
            try:
                data = source.recv(65536)
            except OSError:
                return
            if not data:
                target.close()
                return
            self.passed.append((datetime.now(), direction, data))
            target.sendall(data)

    def reports(self):
        """(time, message) of each report as it passed to the console."""
        found = []
        for when, direction, data in list(self.passed):
            if direction == "to console":
                for message in data.decode("utf-8", "replace").split("console ")[1:]:
                    found.append((when, message))
        return found

    def commands(self):
        return [(when, data.decode("utf-8", "replace")) for when, direction, data
                in list(self.passed) if direction == "to plug-in"]


def stamp(line, day):
    return datetime.combine(day, datetime.strptime(line[1:13], "%H:%M:%S.%f").time())


def ms(delta):
    return delta.total_seconds() * 1000


def summary(values):
    return (f"median {statistics.median(values):.0f} ms, max {max(values):.0f} ms "
            f"over {len(values)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--clicks", type=int, default=30)
    args = parser.parse_args()
    names = {2: "Traps", 3: "Ammo"}
    with Game(console=False, start=False) as game:
        game.lock_port()
        relay = Relay()
        console = ConsoleProgram(game.env, game.settings, ["--web", "--port", str(CONSOLE_PORT)])
        profile = tempfile.mkdtemp(prefix="pantrix-chromium-")
        driver = browser(profile)
        try:
            console.wait_for("http://", timeout=60)
            address = next(line for line in console.lines if line.startswith("http://"))
            game.start()
            for number, name in names.items():
                game.cmd(f"setout {number} name {name}")
                game.cmd(f"setout {number} items 7:5 9:10")
            game.cmd(NEAR_CAMP)
            game.wait_for_log(READY, timeout=FIRST_READY)
            driver.get(address)
            # The page lists the setouts itself once it sees the plug-in ready.
            WebDriverWait(driver, 60).until(lambda d: d.find_elements(
                By.XPATH, "//li/button[starts-with(., 'Set3 Ammo')]"))
            clicks = []
            for i in range(args.clicks):
                number = 2 + i % 2
                previews = console.count(f"Preview Set{number} done")
                driver.find_element(
                    By.XPATH, f"//li/button[starts-with(., 'Set{number} {names[number]}')]").click()
                # The page asks for the chosen setout's preview first; let it come.
                console.wait_for(f"Preview Set{number} done", timeout=30, count=previews + 1)
                # A player looks at the preview before tapping. (The plug-in takes one command per
                # pass: a tap within the pass that served the preview waits for the next one, up
                # to 100 ms.)
                time.sleep(random.uniform(0.2, 0.8))
                expected = f"[Pantrix] Pantrix form Set{number} [{names[number]}]"
                clicks.append(driver.execute_async_script(CLICK_TO_REPORT, expected))
                # And again after the refill.
                console.wait_for(f"Preview Set{number} done", timeout=30, count=previews + 2)
                time.sleep(random.uniform(0.3, 1.2))
            day = datetime.now().date()
            sent = {}
            console_times = []
            for line in console.lines:
                found = re.search(r"\] Sent: pantrix set (\d+)", line)
                if found:
                    sent[found.group(1)] = stamp(line, day)
                found = re.search(r"\] \[Pantrix\] Pantrix form Set(\d+) .*\(for pantrix set", line)
                if found and found.group(1) in sent:
                    console_times.append(ms(stamp(line, day) - sent.pop(found.group(1))))
            # Each report that passed the relay, to the first line of the console that shows it
            # from then on.
            shown = [(stamp(line, day), line[15:]) for line in console.lines
                     if re.match(r"\[\d\d:\d\d:\d\d\.\d{3}\] \[Pantrix\] ", line)]
            to_line, results_to_line = [], []
            at = 0
            for when, message in relay.reports():
                for k in range(at, len(shown)):
                    if shown[k][1].startswith(message.rstrip()):
                        to_line.append(ms(shown[k][0] - when))
                        if "Pantrix form Set" in message:
                            results_to_line.append(ms(shown[k][0] - when))
                        at = k + 1
                        break
            answers = []
            reports = relay.reports()
            for when, command in relay.commands():
                found = re.fullmatch(r"pantrix set (\d+)", command)
                if found:
                    answer = next((w for w, m in reports if w >= when and
                                   m.startswith(f"[Pantrix] Pantrix form Set{found.group(1)} ")),
                                  None)
                    if answer:
                        answers.append(ms(answer - when))
            print(f"Click on Refill to the result in Reports: {summary(clicks)}")
            print(f"The console's command to report (Sent: to the result), same commands: "
                  f"{summary(console_times)}")
            print(f"The plug-in's own answer time (the command's bytes to the result's bytes): "
                  f"{summary(answers)}")
            print(f"The plug-in's send to the console's line, every report: {summary(to_line)}; "
                  f"the results alone: {summary(results_to_line)}")
            if len(answers) == len(clicks):
                # What the console and the page add to the plug-in's answer, click by click.
                print(f"Click on Refill to the result in Reports less the plug-in's answer time: "
                      f"{summary([c - a for c, a in zip(clicks, answers)])}")
        finally:
            driver.quit()
            shutil.rmtree(profile, ignore_errors=True)
            console.close()
            game.quit()


if __name__ == "__main__":
    main()
