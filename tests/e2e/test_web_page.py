"""The console's web page in a real browser (Debian's chromium, headless, at a phone's size)
against the simulated game and pantrix-console.exe: opened before the game, it says the plug-in is
not there, then that it waits for the save, and a refill asked for meanwhile is carried out once the
save is loaded; the list shows the save's named setouts, Set2's preview, "Refill" refills setout 2
in the game's memory and its report turns up in "Reports", "Undo" puts it back. Requests without
the token, from another site or to another host change nothing. Also saves the phone-size
screenshot, as web-page.png in the e2e build folder, or where PANTRIX_WEB_SCREENSHOT says
(the README's docs/web-page.png is made so). Needs /usr/bin/python3 with python3-selenium."""

import http.client
import http.server
import os
import re
import shutil
import tempfile
import threading
import time
import unittest
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from live_steps import CMD, FIRST_READY, READY, id_counts
from pantrix_e2e import Game
from test_console_program import ConsoleProgram

# A test run leaves the committed picture alone unless asked to make it anew.
SCREENSHOT = Path(os.environ.get("PANTRIX_WEB_SCREENSHOT")
                  or Path(os.environ.get("PANTRIX_E2E_OUT", tempfile.gettempdir())) / "web-page.png")
PHONE = (390, 844)  # CSS pixels of a common phone held upright
NEAR_CAMP = "position 1250 35.5 -800"  # within reach of the sample's first stg105Camp point
PATIENCE = 30


class AnotherSite(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"<p>another site</p>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                 f"--window-size={PHONE[0]},{PHONE[1]}"):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    # A window is never narrower than about 500 pixels: the phone's screen is emulated instead.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": PHONE[0], "height": PHONE[1], "deviceScaleFactor": 2, "mobile": True})
    return driver


class WebPage(unittest.TestCase):
    def setUp(self):
        self.game = Game(console=False, start=False)
        self.addCleanup(self.game.close)
        self.game.lock_port()
        self.console = ConsoleProgram(self.game.env, self.game.settings, ["--web"])
        self.addCleanup(self.console.close)
        self.console.wait_for("Waiting for the plug-in", timeout=60)
        self.console.wait_for("http://", timeout=30)
        self.address = next(line for line in self.console.lines if line.startswith("http://"))
        found = re.fullmatch(r"http://127\.0\.0\.1:50384/\?token=([0-9a-f]{32})", self.address)
        self.assertTrue(found, self.address)
        self.token = found.group(1)
        profile = tempfile.mkdtemp(prefix="pantrix-chromium-")
        self.addCleanup(shutil.rmtree, profile, ignore_errors=True)
        self.driver = browser(profile)
        self.addCleanup(self.driver.quit)

    # --- the page as a player sees it ----------------------------------------------------------

    def wait(self, what, condition, timeout=PATIENCE):
        return WebDriverWait(self.driver, timeout, poll_frequency=0.1).until(
            lambda _: condition(), message=what)

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def button(self, name):
        """A button by its accessible name, as a screen reader or a player finds it."""
        return self.driver.find_element(By.XPATH, f"//button[normalize-space()={name!r}]")

    def setouts(self):
        listed = self.driver.find_element(By.XPATH, "//ul[@aria-labelledby='setouts-title']")
        self.assertEqual(self.driver.find_element(By.ID, "setouts-title").text, "Setouts")
        return [item.text.replace("\n", " ") for item in listed.find_elements(By.TAG_NAME, "li")]

    def reports(self):
        log = self.driver.find_element(By.XPATH, "//ol[@aria-live='polite']")
        self.assertEqual(self.driver.find_element(By.ID, "reports-title").text, "Reports")
        return [item.text for item in log.find_elements(By.TAG_NAME, "li")]

    def wait_for_report(self, text):
        return self.wait(f"report {text!r}", lambda: any(text in r for r in self.reports()))

    # --- requests that are not the page's ------------------------------------------------------

    def request(self, method, path, body=None, host="127.0.0.1:50384", headers=()):
        connection = http.client.HTTPConnection("127.0.0.1", 50384, timeout=PATIENCE)
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        connection.putheader("Host", host)
        for name, value in headers:
            connection.putheader(name, value)
        data = (body or "").encode()
        connection.putheader("Content-Length", str(len(data)))
        connection.endheaders(data)
        status = connection.getresponse().status
        connection.close()
        return status

    def check_foreign_requests_change_nothing(self):
        game = self.game
        before = [game.cmd("read carried"), game.cmd("read storage")]
        mark = len(game.log_lines())
        cookie = ("Cookie", f"pantrix_token={self.token}")
        own = ("Origin", "http://127.0.0.1:50384")
        self.assertEqual(self.request("POST", "/action", "set 3", headers=[own]), 403)
        self.assertEqual(self.request("POST", "/action", "set 3",
                                      headers=[cookie, ("Origin", "https://evil.example")]), 403)
        self.assertEqual(self.request("POST", "/action", "set 3", host="evil.example:50384",
                                      headers=[cookie, ("Origin", "http://evil.example:50384")]),
                         403)
        # A page of another site in the same browser, which holds the console's cookie: served
        # from this machine too (localhost is another site than 127.0.0.1), so that the browser
        # lets its request reach the console, which must refuse it.
        site = http.server.ThreadingHTTPServer(("127.0.0.1", 0), AnotherSite)
        threading.Thread(target=site.serve_forever, daemon=True).start()
        self.addCleanup(site.server_close)
        self.addCleanup(site.shutdown)
        self.driver.get(f"http://localhost:{site.server_address[1]}/")
        refused = self.console.count("Not sent")
        outcome = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch("http://127.0.0.1:50384/action", {method: "POST", body: "set 3",
                  mode: "no-cors", credentials: "include"}).then((r) => done(r.type),
                                                               (e) => done("failed"));""")
        # The browser sends it and gets the console's answer, opaque to the other site; the
        # console refuses it before its queue sees it: no "Not sent" line, no command.
        self.assertEqual(outcome, "opaque")
        time.sleep(3)  # several of the plug-in's passes
        self.assertEqual([game.cmd("read carried"), game.cmd("read storage")], before)
        self.assertEqual([t for t in game.log_texts()[mark:] if t.startswith(CMD)], [])
        self.assertEqual(self.console.count("Sent: pantrix set 3"), 0, self.console.lines)
        self.assertEqual(self.console.count("Not sent"), refused, self.console.lines)
        self.driver.get(self.address)

    # --- the game ------------------------------------------------------------------------------

    def test_the_page_lists_previews_refills_and_undoes_and_refuses_everyone_else(self):
        game, console, driver = self.game, self.console, self.driver
        driver.get(self.address)
        self.wait("no plug-in yet", lambda: "not connected" in self.text("link"))
        # Four buttons with their names, large enough for a thumb.
        for name in ("Refill", "Undo", "Default", "Reload files"):
            self.assertGreaterEqual(self.button(name).size["height"], 44, name)

        game.start()
        game.cmd("setout 2 name Traps")
        game.cmd("setout 2 items 7:5 9:10")
        game.cmd(NEAR_CAMP)
        self.wait("waiting for the save", lambda: "waiting for the save" in self.text("link"), 60)
        # Refill with no setout chosen: the current one, once the plug-in takes commands (after
        # the list the page asked for meanwhile).
        self.button("Refill").click()
        # It waits in the console until the plug-in takes commands, and says so until then.
        self.wait("waiting", lambda: self.text("notice") == "Waiting: refill (carried out in turn)")
        console.wait_for("The plug-in takes commands once the save is loaded", timeout=30)
        mark = game.wait_for_log(READY, timeout=FIRST_READY)
        self.wait("sent", lambda: self.text("notice") == "Sent: refill", timeout=60)
        game.wait_for_log(CMD + "Invalid Command -> change setout to last valid 0", timeout=60,
                          after=mark)
        self.wait_for_report("[Pantrix] Pantrix form Set0 [Potions]")
        self.wait("ready", lambda: self.text("link") == "Plug-in connected and ready.")
        game.cmd("carried 7:2")
        game.cmd("storage 7:40 9:4")

        # The list, asked for by the page itself once the plug-in is ready.
        self.wait("the list", lambda: any(s.startswith("Set2 Traps") for s in self.setouts()))
        self.assertIn("Set2 Traps 2 entries, 15 items", self.setouts())
        self.assertIn("Set0 Potions", " ".join(self.setouts()))

        # Choosing Set2 shows its preview.
        self.driver.find_element(By.XPATH, "//li/button[starts-with(., 'Set2 Traps')]").click()
        self.wait("preview", lambda: "storage short for 1 item" in self.text("verdict"))
        rows = [row.text for row in driver.find_elements(By.CSS_SELECTOR, "#preview tbody tr")]
        self.assertEqual(rows, ["7 2 → 5 40 → 37", "9 0 → 10 4 → 0 6 short"])
        self.assertEqual(self.text("preview-title"), "Preview Set2 Traps")

        # Refill: setout 2 in the game's memory, its report in "Reports", Set2 now current.
        before = [game.cmd("read carried"), game.cmd("read storage")]
        self.button("Refill").click()
        self.wait_for_report("[Pantrix] Pantrix form Set2 [Traps]")
        carried = dict(id_counts(game.cmd("read carried"), "carried"))
        self.assertEqual((carried.get(7), carried.get(9)), (5, 10))
        storage = dict(id_counts(game.cmd("read storage"), "storage"))
        self.assertEqual(storage.get(7), 37)
        self.wait("current", lambda: self.text("current") == "Current: Set2 Traps")
        # The preview is read again after the refill: nothing left to change.
        self.wait("preview again", lambda: self.text("verdict").startswith("No item changes."))
        # The picture starts at the page's title, as a phone shows it (the panel above it, how to
        # open the page on a phone, shows on this computer only).
        driver.execute_script("document.querySelector('h1').scrollIntoView()")
        SCREENSHOT.parent.mkdir(exist_ok=True)
        driver.save_screenshot(str(SCREENSHOT))

        # Undo puts it back.
        self.button("Undo").click()
        self.wait_for_report("[Pantrix] Undo: back to before the refill from Set2")
        self.assertEqual([game.cmd("read carried"), game.cmd("read storage")], before)

        self.check_foreign_requests_change_nothing()
        self.assertEqual(console.count("Not sent"), 0, console.lines)
        self.assertEqual(game.quit(), 0)
        # Quitting with the page still open ends the console cleanly.
        console.type("quit")
        self.assertEqual(console.process.wait(timeout=PATIENCE), 0, console.lines)


if __name__ == "__main__":
    unittest.main()
