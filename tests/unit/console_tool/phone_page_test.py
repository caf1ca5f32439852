"""The page reached from a phone by its QR code (Debian's chromium, headless, through
python3-selenium; the codes read by Debian's zbarimg): opened on the computer, the page shows the
code of its address on the network, and the terminal shows the same; the phone that follows it
gets the page with the token, at a phone's size, and its bookmark (the address without the
token, once the page has its cookie) still opens the page after the console was started again,
until --new-token, which the refused page says; without --web-lan the page says how a phone can
reach it instead of showing a code. The console listens on every interface of a
network namespace of its own: the test runs itself again inside one."""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

import qr_image
from web_page_test import PHONE, SAVE, WIDE, StandIn, start_chromium  # takes the console's path from sys.argv
from web_test import EXE, OWN_ADDRESS, OWN_NETWORK, PATIENCE, Console, make_own_network


class PhoneInBrowser(unittest.TestCase):
    def test_the_code_leads_the_phone_to_the_page_and_its_bookmark_outlives_a_restart(self):
        if os.environ.get(OWN_NETWORK):
            self.check_in_own_network()
            return
        if os.geteuid() != 0 or not shutil.which("unshare") or not shutil.which("ip"):
            self.skipTest("a network namespace needs root, unshare and ip")
        inside = subprocess.run(
            ["unshare", "-n", sys.executable, __file__, EXE, "PhoneInBrowser"],
            env=dict(os.environ, **{OWN_NETWORK: "1"}), capture_output=True, text=True,
            timeout=PATIENCE * 6)
        self.assertEqual(inside.returncode, 0, inside.stdout + inside.stderr)
        self.assertRegex(inside.stderr, r"Ran 1 test.*\n+OK\n")

    # --- inside the namespace ---------------------------------------------------------------------

    def start_browser(self):
        self.driver = start_chromium(self, "pantrix-phone-test-")

    def start_console(self, *extra):
        console = Console(lan=True, address=re.escape(OWN_ADDRESS),
                          first="Pantrix form Set0 [Potions]", config=self.config,
                          web_port=self.port, extra=extra)
        stand_in = StandIn(console)
        self.stops = [stand_in.close, console.close]
        return console

    def stop_console(self):
        for stop in self.stops:
            stop()
        self.stops = []

    def resize(self, size):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": size[0], "height": size[1], "deviceScaleFactor": 1, "mobile": size == PHONE})

    def wait(self, what, condition):
        WebDriverWait(self.driver, PATIENCE, poll_frequency=0.1).until(
            lambda _: condition(),
            message=f"{what}: {self.driver.current_url} {self.text('link')!r}")

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def ready_with_the_list(self):
        return (self.text("link") == "Plug-in connected and ready." and
                len(self.driver.find_elements(By.CSS_SELECTOR, "#setouts button")) == len(SAVE))

    def check_in_own_network(self):
        make_own_network()
        self.start_browser()
        self.config = tempfile.mkdtemp(prefix="pantrix-phone-config-")
        self.addCleanup(shutil.rmtree, self.config, ignore_errors=True)
        with socket.socket() as probe:  # a port for both runs: the address is to stay the same
            probe.bind(("0.0.0.0", 0))
            self.port = probe.getsockname()[1]
        self.stops = []
        self.addCleanup(self.stop_console)

        console = self.start_console()
        address = f"http://{OWN_ADDRESS}:{self.port}/?token={console.token}"
        console.wait_for("^" + re.escape(address) + "$")
        from_terminal = qr_image.decode(qr_image.render(
            qr_image.code_lines(list(console.output.lines), address), qr_image.DARK_THEME))
        self.assertEqual(from_terminal, [address])

        # On the computer: the code of the address on the network, under "Open on your phone".
        self.resize(WIDE)
        self.driver.get(f"http://127.0.0.1:{self.port}/?token={console.token}")
        self.wait("the code", lambda: self.driver.find_element(By.ID, "phone-code").is_displayed())
        self.assertEqual(self.text("phone-title"), "Open on your phone")
        self.assertEqual(self.text("phone-address"), address)
        code = self.driver.find_element(By.ID, "phone-code")
        self.assertEqual(code.accessible_name, "QR code of the page's address for a phone")
        self.assertEqual(qr_image.decode(code.screenshot_as_png), [address])
        # The page has its cookie: the token has left the address bar.
        self.wait("the token out of the address bar",
                  lambda: self.driver.current_url == f"http://127.0.0.1:{self.port}/")
        self.wait("the page", self.ready_with_the_list)

        # The phone follows the code: the page with the token, at its size, without the section
        # for a phone and without a sideways scroll.
        self.resize(PHONE)
        self.driver.get(from_terminal[0])
        self.wait("the page on the phone", self.ready_with_the_list)
        bookmark = f"http://{OWN_ADDRESS}:{self.port}/"
        self.wait("the token out of the phone's address bar",
                  lambda: self.driver.current_url == bookmark)
        self.assertFalse(self.driver.find_element(By.ID, "phone").is_displayed())
        self.assertEqual(self.driver.execute_script(
            "return document.documentElement.scrollWidth"), PHONE[0])

        # The console started again keeps the token: the same address, and the bookmark opens
        # the page through the cookie alone.
        self.stop_console()
        console = self.start_console()
        self.assertEqual(console.token, address.rsplit("=", 1)[1])
        self.driver.get(bookmark)
        self.wait("the bookmark after a restart", self.ready_with_the_list)
        self.assertEqual(self.driver.current_url, bookmark)

        # A new token: the bookmark gets the refusal, which says why.
        self.stop_console()
        console = self.start_console("--new-token")
        self.assertNotEqual(console.token, address.rsplit("=", 1)[1])
        self.driver.get(bookmark)
        self.assertEqual(
            self.driver.find_element(By.TAG_NAME, "body").text,
            "no valid token: open the address the console printed, or scan its code (a console "
            "started with --new-token has a new address; the old one no longer works)")

        # Without --web-lan a phone cannot reach the page: no code, and the page says what to do.
        self.stop_console()
        console = Console(config=self.config)
        self.stops = [console.close]
        self.resize(WIDE)
        self.driver.get(f"http://{console.host}/?token={console.token}")
        self.wait("the section", lambda: self.driver.find_element(By.ID, "phone").is_displayed())
        self.assertEqual(self.text("phone-how"), "A phone cannot reach this page: start the "
                         "console with --web-lan, then scan the code shown here.")
        self.assertFalse(self.driver.find_element(By.ID, "phone-code").is_displayed())


if __name__ == "__main__":
    unittest.main()
