"""The page in a browser (Debian's chromium, headless, driven through Debian's python3-selenium)
against the console: its status line says what became of it, whether the console serves it, has
turned it away because every place is taken, or has gone."""
import shutil
import tempfile
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from web_test import PATIENCE, Console, open_stream  # takes the console's path from sys.argv


def quit_console(console):
    console.type("quit")
    console.process.wait(PATIENCE)


class PageInBrowser(unittest.TestCase):
    def setUp(self):
        profile = tempfile.mkdtemp(prefix="pantrix-page-test-")
        self.addCleanup(shutil.rmtree, profile, ignore_errors=True)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", f"--user-data-dir={profile}"):
            options.add_argument(flag)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.addCleanup(self.driver.quit)

    def link(self):
        """The status line: its text, its role and its class."""
        element = self.driver.find_element(By.ID, "link")
        return element.text, element.get_attribute("role"), element.get_attribute("class")

    def test_the_status_line_says_what_became_of_the_page(self):
        # (what, pages open before this one, what happens once it has loaded, its status line)
        cases = [
            ("served", 0, None, ("Plug-in connected and ready.", "status", "ready")),
            ("every place taken", 8, None,
             ("The console turned this page away: too many pages open: close one and reload.",
              "status", "none")),
            ("the console gone", 0, quit_console,
             ("The console cannot be reached: trying again…", "status", "none")),
        ]
        for what, others, then, expected in cases:
            with self.subTest(what):
                console = Console()
                self.addCleanup(console.close)
                streams = [open_stream(console)[0] for _ in range(others)]
                self.driver.get(f"http://{console.host}/?token={console.token}")
                if then:
                    self.wait("the page served", lambda: self.link()[0] != "Connecting to the console…")
                    then(console)
                try:
                    self.wait(expected[0], lambda: self.link() == expected)
                finally:
                    for stream in streams:
                        stream.close()

    def wait(self, what, condition):
        WebDriverWait(self.driver, PATIENCE, poll_frequency=0.1).until(
            lambda _: condition(), message=f"{what}: {self.link()}")


if __name__ == "__main__":
    unittest.main()
