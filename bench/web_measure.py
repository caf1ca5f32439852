"""From a click on "Refill" in the web page to the result in its "Reports": pantrix-console.exe
--web beside the simulated game under Wine, the page in headless chromium, 30 clicks (setouts 2
and 3 in turn, so that each result is its own) at random pauses. Beside it, the console's own
command to report time for the same commands: from its "Sent:" line to the result's line. A
measurement, not a test; run by scripts/measure with Debian's python3 (python3-selenium).
"""

import argparse
import random
import re
import shutil
import statistics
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


def stamp(line):
    return datetime.strptime(line[1:13], "%H:%M:%S.%f")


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
        console = ConsoleProgram(game.env, ["--web"])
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
                expected = f"[Pantrix] Pantrix form Set{number} [{names[number]}]"
                clicks.append(driver.execute_async_script(CLICK_TO_REPORT, expected))
                # And again after the refill.
                console.wait_for(f"Preview Set{number} done", timeout=30, count=previews + 2)
                time.sleep(random.uniform(0.3, 1.2))
            sent = {}
            console_times = []
            for line in console.lines:
                found = re.search(r"\] Sent: pantrix set (\d+)$", line)
                if found:
                    sent[found.group(1)] = stamp(line)
                found = re.search(r"\] \[Pantrix\] Pantrix form Set(\d+) .*\(for pantrix set", line)
                if found and found.group(1) in sent:
                    console_times.append(
                        (stamp(line) - sent.pop(found.group(1))).total_seconds() * 1000)
            print(f"Click on Refill to the result in Reports: {summary(clicks)}")
            print(f"The console's command to report (Sent: to the result), same commands: "
                  f"{summary(console_times)}")
        finally:
            driver.quit()
            shutil.rmtree(profile, ignore_errors=True)
            console.close()
            game.quit()


if __name__ == "__main__":
    main()
