"""The page in a browser (Debian's chromium, headless, driven through Debian's python3-selenium)
against the console: its status line says what became of it, whether the console serves it, has
turned it away because every place is taken, or has gone; at a phone's width it is one column, on
a wide screen two; every control has a name; the keyboard alone chooses a setout and refills; each
button sends its command, and the page reads again what a command changed. A stand-in answers the
commands in the plug-in's place."""
import operator
import os
import re
import shutil
import socket
import tempfile
import threading
import unittest

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from web_test import PATIENCE, Console, open_stream  # takes the console's path from sys.argv

PHONE = (390, 844)  # CSS pixels of a common phone held upright
WIDE = (1200, 900)
# The stand-in's save: number -> (name, entries, items).
SAVE = {0: ("Potions", 1, 3), 1: ("Hunt", 4, 28), 2: ("Traps", 2, 15)}
PLACE = "stage 105 at [1250.0, 35.5, -800.0]"


class StandIn:
    """Answers the page's commands as the plug-in does, on its own thread, and keeps them in the
    order they came. A reload reads files that name Set2 the last setout and turn NoStock on."""

    def __init__(self, console, save=None):
        self.socket = console.plugin
        self.save = dict(save or SAVE)
        self.current = 0
        self.no_stock = False
        self.commands = []
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def close(self):
        self.stop.set()
        self.thread.join()

    def serve(self):
        self.socket.settimeout(0.1)
        while not self.stop.is_set():
            try:
                data = self.socket.recv(4096)
            except socket.timeout:
                continue
            except OSError:
                return
            if not data:
                return
            for command in re.findall(r"pantrix (.+?)(?=pantrix |$)", data.decode()):
                self.commands.append(command)
                self.socket.sendall("".join(f"console [Pantrix] {report}"
                                            for report in self.answer(command)).encode())

    def report(self, text):
        """A report nobody asked for: a key's, or a refill on arriving at a camp."""
        self.socket.sendall(f"console [Pantrix] {text}".encode())

    def answer(self, command):
        SAVE = self.save
        verb, _, number = command.partition(" ")
        if command == "camp here":
            return [f"Camp marked: {PLACE}"]
        if command == "where":
            return [f"Stage 105 at [1250.0, 35.5, -800.0]: camp in reach"]
        if verb in ("save", "rename"):
            n, _, name = number.partition(" ")
            n = int(n)
            old = SAVE.get(n, ("", 0, 0))
            SAVE[n] = (name or old[0], 1, 1)
            if verb == "save":
                return [f"Saved carried items as Set{n} [{SAVE[n][0]}]"]
            return [f"Renamed Set{n} [{old[0]}] to [{name}]"]
        if verb == "list":
            lines = [f"Set{n} [{name}] {entries} {'entry' if entries == 1 else 'entries'}, "
                     f"{items} {'item' if items == 1 else 'items'}" + (" (current)" if n == self.current else "")
                     for n, (name, entries, items) in sorted(SAVE.items())]
            return lines + [f"{len(SAVE)} setout{'' if len(SAVE) == 1 else 's'}, "
                            f"current Set{self.current}"]
        if verb == "preview":
            n = int(number)
            storage = "NoStock is on, storage is not touched" if self.no_stock \
                else "storage has enough"
            return [f"Preview Set{n} [{SAVE[n][0]}]: item 7 {n} -> 5 (storage 40 -> {35 + n})",
                    f"Preview Set{n} done: {storage}; a refill is allowed here"]
        if verb == "reload":
            self.current, self.no_stock = 2, True
            return ["[Console] Reoload Plugin"]
        if verb == "undo":
            return [f"Undo: back to before the refill from Set{self.current} "
                    f"[{SAVE[self.current][0]}]"]
        self.current = {"set": int(number or 0), "default": 0}.get(verb, self.current)
        return [f"Pantrix form Set{self.current} [{SAVE[self.current][0]}]"]


def asked(commands, first=None):
    """The commands without the previews the page asks for again every few seconds (the same
    preview as the one before), and before `first`, without any preview."""
    kept = []
    for command in commands:
        if command.startswith("preview ") and (
                command in kept[-1:] or (first is not None and not kept and command != first)):
            continue
        kept.append(command)
    return kept


def quit_console(console):
    console.type("quit")
    console.process.wait(PATIENCE)


def start_chromium(test, prefix):
    """Debian's chromium, headless, in a profile of its own that the test removes; closed with it."""
    profile = tempfile.mkdtemp(prefix=prefix)
    test.addCleanup(shutil.rmtree, profile, ignore_errors=True)
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--disable-quic",
             f"--user-data-dir={profile}"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")  # chromium refuses to start as root with its sandbox
    for flag in flags:
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    test.addCleanup(driver.quit)
    return driver


class PageInBrowser(unittest.TestCase):
    def setUp(self):
        self.driver = start_chromium(self, "pantrix-page-test-")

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

    # --- a console whose plug-in is the stand-in --------------------------------------------------

    def open_page(self, save=None):
        """A console with the stand-in in the plug-in's place (which has refilled once, by a key),
        and its page at a phone's size once it shows the list it asked for."""
        console = Console(first="Pantrix form Set0 [Potions]")
        self.addCleanup(console.close)
        stand_in = StandIn(console, save)
        self.addCleanup(stand_in.close)
        self.resize(PHONE)
        self.driver.get(f"http://{console.host}/?token={console.token}")
        self.wait("the list", lambda: len(self.entries()) == len(stand_in.save))
        return console, stand_in

    def resize(self, size):
        # A window is never narrower than about 500 pixels: the screen is emulated instead.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": size[0], "height": size[1], "deviceScaleFactor": 1, "mobile": size == PHONE})

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def settled(self, look):
        """What `look` finds, looking again when the setout entries it went through were made anew
        meanwhile (they are with each report)."""
        for _ in range(9):
            try:
                return look()
            except StaleElementReferenceException:
                continue
        return look()

    def named(self, role, name):
        """The one element with this role and accessible name, as a screen reader finds it."""
        found = self.settled(lambda: [
            element for element in self.driver.find_elements(By.CSS_SELECTOR, "main *")
            if element.aria_role == role and element.accessible_name == name])
        self.assertEqual(len(found), 1, f"{role} {name!r}")
        return found[0]

    def button(self, name):
        return self.named("button", name)

    def entries(self):
        """The setout entries: the buttons of the list."""
        return self.driver.find_element(By.ID, "setouts").find_elements(By.TAG_NAME, "button")

    def entry(self, n):
        """Setout n's entry: its accessible name and whether it is pressed and current."""
        def look():
            entry = next(entry for entry in self.entries()
                         if entry.accessible_name.startswith(f"Set{n} {SAVE[n][0]} "))
            return (entry.accessible_name, entry.get_attribute("aria-pressed"),
                    entry.get_attribute("aria-current"))
        return self.settled(look)

    def focused(self):
        return self.driver.switch_to.active_element

    def press(self, key):
        self.focused().send_keys(key)

    def preview_rows(self):
        return [row.text for row in self.driver.find_elements(By.CSS_SELECTOR, "#preview tbody tr")]

    def blocks(self):
        """Each block of the page (its header and sections) by its heading: left, top, right and
        bottom; and the page's width and how wide its content is."""
        return self.driver.execute_script("""
            const blocks = {};
            for (const block of document.querySelector("main").children) {
              const box = block.getBoundingClientRect();
              blocks[block.getAttribute("aria-labelledby") || block.tagName.toLowerCase()] =
                  [box.left, box.top, box.right, box.bottom].map(Math.round);
            }
            return [blocks, innerWidth, document.documentElement.scrollWidth];""")

    # --- layout, names, keyboard, buttons, reports -----------------------------------------------

    def test_one_column_on_a_phone_and_two_on_a_wide_screen(self):
        self.open_page()
        for what, size in (("phone", PHONE), ("wide", WIDE)):
            with self.subTest(what):
                self.resize(size)
                blocks, width, content = self.blocks()
                self.assertLessEqual(content, width, "the page scrolls sideways")
                self.assertEqual(set(blocks), {"header", "actions-title", "setouts-title",
                                               "preview-title", "reports-title"})
                actions, setouts = blocks["actions-title"], blocks["setouts-title"]
                preview, reports = blocks["preview-title"], blocks["reports-title"]
                if size == PHONE:
                    # Every block as wide as the others, each below the one before it.
                    self.assertEqual({(left, right) for left, _, right, _ in blocks.values()},
                                     {(actions[0], actions[2])}, blocks)
                    stacked = sorted(blocks.values(), key=lambda box: box[1])
                    for above, below in zip(stacked, stacked[1:]):
                        self.assertGreaterEqual(below[1], above[3], blocks)
                else:
                    # Actions and Setouts side by side, Preview under Actions, the header and
                    # Reports across both.
                    self.assertEqual(actions[1], setouts[1], blocks)
                    self.assertGreater(setouts[0], actions[2], blocks)
                    self.assertEqual((preview[0], preview[2]), (actions[0], actions[2]), blocks)
                    self.assertGreaterEqual(preview[1], actions[3], blocks)
                    for across in (blocks["header"], reports):
                        self.assertEqual((across[0], across[2]), (actions[0], setouts[2]), blocks)
                # Every button whole on the screen and large enough for a thumb; the setout
                # entries one below the other, as wide as their list.
                for button in self.driver.find_elements(By.TAG_NAME, "button"):
                    if not button.is_displayed():
                        continue  # Confirm and Cancel, until a change asks for them
                    box = button.rect
                    self.assertGreaterEqual(box["x"], 0, button.text)
                    self.assertLessEqual(box["x"] + box["width"], width, button.text)
                    self.assertGreaterEqual(box["height"], 44, button.text)
                entries = [entry.rect for entry in self.entries()]
                listed = self.driver.find_element(By.ID, "setouts").rect
                for above, below in zip(entries, entries[1:]):
                    self.assertGreaterEqual(below["y"], above["y"] + above["height"])
                self.assertEqual({(e["x"], e["width"]) for e in entries},
                                 {(listed["x"], listed["width"])})

    def test_every_control_is_named_and_the_keyboard_alone_chooses_and_refills(self):
        _, stand_in = self.open_page()
        buttons = [button for button in self.driver.find_elements(By.TAG_NAME, "button")
                   if button.is_displayed()]
        self.assertEqual({button.aria_role for button in buttons}, {"button"})
        self.assertEqual([button.accessible_name for button in buttons],
                         ["Refill", "Undo", "Default", "Reload files", "Mark camp here",
                          "Where am I", "Set0 Potions 1 entry, 3 items current",
                          "Set1 Hunt 4 entries, 28 items", "Set2 Traps 2 entries, 15 items",
                          "Choose", "Save carried here", "Rename"])
        self.named("spinbutton", "Another setout (0 to 79), an empty one to save into")
        self.named("textbox", "Name (up to 39 bytes)")
        self.named("list", "Setouts")
        self.named("region", "Setouts")
        self.assertEqual(self.named("list", "Reports").get_attribute("aria-live"), "polite")
        self.named("region", "Reports")

        # Tab from the top: the six buttons, then each setout entry, then the setout's own
        # controls.
        reached = []
        for _ in range(len(buttons) + 2):
            self.press(Keys.TAB)
            reached.append(self.focused().accessible_name)
        names = [button.accessible_name for button in buttons]
        self.assertEqual(reached, names[:9] + [
            "Another setout (0 to 79), an empty one to save into", "Choose",
            "Name (up to 39 bytes)", "Save carried here", "Rename"])
        for _ in range(5):
            self.press(Keys.SHIFT + Keys.TAB)

        # (key, setout entry it is pressed on, the key that gets there from the last one):
        # the entry is chosen and its preview shown, and it keeps the focus while the reports
        # of its preview come, so the next key goes on from there.
        for name, key, n, there in (("Enter", Keys.ENTER, 2, None),
                                    ("Space", Keys.SPACE, 1, Keys.SHIFT + Keys.TAB)):
            with self.subTest(key=name, setout=n):
                if there:
                    self.press(there)
                self.assertEqual(self.focused().accessible_name, self.entry(n)[0])
                self.press(key)
                self.wait(f"Set{n}'s preview", lambda: self.preview_rows() == [
                    f"7 {n} → 5 40 → {35 + n}"] and self.text("verdict").startswith("storage"))
                self.assertEqual(self.text("preview-title"), f"Preview Set{n} {SAVE[n][0]}")
                self.assertEqual(self.entry(n)[1], "true")
                self.assertEqual(self.focused().accessible_name, self.entry(n)[0])

        # Back to Refill (past Set0 and the five other buttons), and Enter refills from Set1.
        for _ in range(7):
            self.press(Keys.SHIFT + Keys.TAB)
        self.assertEqual(self.focused().accessible_name, "Refill")
        self.press(Keys.ENTER)
        self.wait("the refill", lambda: self.text("current") == "Current: Set1 Hunt")
        self.assertEqual(asked(stand_in.commands)[:4], ["list", "preview 2", "preview 1", "set 1"])

    def test_each_button_sends_its_command_and_the_page_reads_again_what_it_changed(self):
        console, stand_in = self.open_page()
        self.settled(lambda: self.entries()[2].click())
        self.wait("Set2's preview", lambda: self.text("verdict").startswith("storage has enough"))
        # (button, what the console then sends, what the page then shows): after each command
        # that changed the items or the files, the preview of the chosen setout is read again,
        # and after "Reload files" the list too, for the last setout the files name.
        cases = [
            ("Refill", ["set 2", "preview 2"], "Current: Set2 Traps", "storage has enough"),
            ("Default", ["default", "preview 2"], "Current: Set0 Potions", "storage has enough"),
            ("Undo", ["undo", "preview 2"], "Current: Set0 Potions", "storage has enough"),
            ("Reload files", ["reload", "list", "preview 2"], "Current: Set2 Traps",
             "NoStock is on"),
        ]
        for name, sent, current, verdict in cases:
            with self.subTest(name):
                before = len(stand_in.commands)
                self.button(name).click()
                self.wait(f"{sent} sent", lambda: len(asked(stand_in.commands[before:],
                                                            first=sent[0])) >= len(sent))
                self.wait("its reports read", lambda: self.text("current") == current
                          and self.text("verdict").startswith(verdict))
                got = asked(stand_in.commands[before:], first=sent[0])
                self.assertEqual((got[0], set(got[1:])), (sent[0], set(sent[1:])))
                self.assertEqual(self.text("notice"), "Sent: " + sent[0])
                console.wait_for(r"\] Sent: pantrix " + re.escape(sent[0]) +
                                 r" \(from the web page\)$")
        name, _, current = self.entry(2)
        self.assertEqual((name, current), ("Set2 Traps 2 entries, 15 items current", "true"))

        # Each report in "Reports" with the time the console showed it at, newest first.
        def reports():
            shown = [found.groups() for found in (
                re.fullmatch(r"\[(\d\d:\d\d:\d\d\.\d{3})\] (\[Pantrix\] .*?)(?:  \(for .*\))?",
                             line) for line in list(console.output.lines)) if found]
            listed = []
            for item in self.named("list", "Reports").find_elements(By.TAG_NAME, "li"):
                time = item.find_element(By.TAG_NAME, "time").text
                listed.append((time, item.text.removeprefix(time)))
            return listed, shown[::-1][:50]

        WebDriverWait(self.driver, PATIENCE, poll_frequency=0.2,
                      ignored_exceptions=[StaleElementReferenceException]).until(
            lambda _: operator.eq(*reports()), message="reports")

    def commands_after(self, stand_in, before, count, first=None):
        self.wait(f"{count} commands",
                  lambda: len(asked(stand_in.commands[before:], first)) >= count)
        return asked(stand_in.commands[before:], first)

    def choose_setout(self, n, verdict="storage has enough"):
        self.settled(lambda: next(e for e in self.entries() if e.get_attribute("data-n") == str(n))
                     .click())
        self.wait(f"Set{n}'s preview", lambda: self.text("verdict").startswith(verdict))

    def test_camp_and_where_send_their_commands_and_show_the_answer(self):
        _, stand_in = self.open_page()
        for name, command, shown in (
                ("Mark camp here", "camp here", f"[Pantrix] Camp marked: {PLACE}"),
                ("Where am I", "where",
                 "[Pantrix] Stage 105 at [1250.0, 35.5, -800.0]: camp in reach")):
            with self.subTest(name):
                before = len(stand_in.commands)
                self.button(name).click()
                self.assertEqual(self.commands_after(stand_in, before, 1)[:1], [command])
                self.wait("the answer", lambda: self.text("place") == shown)
                self.wait("sent", lambda: self.text("notice") == "Sent: pantrix " + command)

    def test_save_and_rename_ask_first_then_send_and_read_the_list_and_preview_again(self):
        _, stand_in = self.open_page()
        self.choose_setout(1)
        # (what, setout, name typed, button, what the console then sends, the list after)
        cases = [
            ("save into a named setout", 1, "", "Save carried here", "save 1", "Set1 Hunt"),
            ("rename", 1, "Hunting kit", "Rename", "rename 1 Hunting kit", "Set1 Hunting kit"),
            ("save into an empty one with a name", 7, "Spare", "Save carried here",
             "save 7 Spare", "Set7 Spare"),
        ]
        for what, n, name, button, command, listed in cases:
            with self.subTest(what):
                if n not in stand_in.save:
                    self.driver.find_element(By.ID, "other").send_keys(str(n))
                    self.button("Choose").click()
                    self.wait("chosen", lambda: "(empty)" in self.text("chosen"))
                field = self.driver.find_element(By.ID, "name")
                field.clear()
                field.send_keys(name)
                before = len(stand_in.commands)
                # Cancel changes nothing; Confirm sends it.
                self.button(button).click()
                self.assertFalse(self.driver.find_element(By.ID, "confirm").get_attribute("hidden"))
                self.button("Cancel").click()
                self.assertEqual(self.text("notice"), "Nothing changed.")
                self.button(button).click()
                self.assertIn("Undo puts", self.text("confirm-text"))
                self.button("Confirm").click()
                got = self.commands_after(stand_in, before, 3, first=command)
                self.assertEqual((got[0], set(got[1:3])), (command, {"list", f"preview {n}"}))
                self.wait("the list read again",
                          lambda: any(e.startswith(listed + " ") for e in
                                      [b.accessible_name for b in self.settled(self.entries)]))
                self.wait("sent", lambda: self.text("notice") ==
                          f"Sent: pantrix {command} (Undo puts it back)")

    def test_a_name_that_is_no_name_is_not_sent(self):
        _, stand_in = self.open_page()
        self.choose_setout(1)
        before = len(stand_in.commands)
        for typed, shown in (("x" * 40, "Not sent: a name has at most 39 bytes."),
                             ("é" * 20, "Not sent: a name has at most 39 bytes."),
                             ("", "Type the new name first.")):
            field = self.driver.find_element(By.ID, "name")
            field.clear()
            field.send_keys(typed)
            self.button("Rename").click()
            self.assertEqual(self.text("notice"), shown, typed)
        self.assertEqual([c for c in stand_in.commands[before:] if not c.startswith("preview")],
                         [])

    def test_an_action_waiting_its_turn_shows_as_waiting_until_it_is_sent(self):
        console, stand_in = self.open_page()
        # An undo's answer could be an undo key's: the next command waits 1.5 s behind it.
        self.button("Undo").click()
        self.button("Default").click()
        self.wait("waiting", lambda: self.text("notice") == "Waiting: default (carried out in turn)")
        self.assertNotIn("default", stand_in.commands)
        self.wait("sent", lambda: self.text("notice") == "Sent: default")
        self.assertIn("default", stand_in.commands)

    def test_more_than_eight_waiting_makes_the_page_say_the_console_is_busy(self):
        console, stand_in = self.open_page()
        statuses = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            Promise.all(Array.from({length: 10}, () => fetch("/action", {method: "POST",
                body: "undo"}).then((r) => r.status))).then(done);""")
        self.assertEqual(sorted(statuses).count(202), 9, statuses)  # one on the wire, 8 waiting
        self.button("Undo").click()
        self.wait("busy", lambda: self.text("notice").startswith(
            "Not sent: the console is busy: 8 commands wait for the plug-in."))
        console.wait_for(r"Not sent for the web page: the console is busy")

    def test_hostile_names_are_shown_escaped_and_isolated_for_direction(self):
        hostile = {0: ("\u202ekcah", 1, 1), 1: ("a\u200bb", 1, 1), 2: ("\u05e9\u05dc\u05d5\u05dd", 1, 1)}
        _, stand_in = self.open_page(hostile)
        names = [b.accessible_name for b in self.settled(self.entries)]
        self.assertEqual(names[:2], ["Set0 \\xE2\\x80\\xAEkcah 1 entry, 1 item current",
                                     "Set1 a\\xE2\\x80\\x8Bb 1 entry, 1 item"])
        isolated = self.driver.execute_script("""
            return [...document.querySelectorAll("#setouts bdi, #reports bdi")].map(
                (b) => [b.textContent, getComputedStyle(b).unicodeBidi]);""")
        self.assertIn(["\\xE2\\x80\\xAEkcah", "isolate"], isolated)
        self.assertIn(["\u05e9\u05dc\u05d5\u05dd", "isolate"], isolated)
        reports = self.driver.find_element(By.ID, "reports").text
        self.assertIn("[Pantrix] Set0 [\\xE2\\x80\\xAEkcah] 1 entry, 1 item (current)", reports)
        self.assertNotIn("\u202e", self.driver.find_element(By.TAG_NAME, "main").text)

    def test_an_arrival_refill_and_a_game_restart_make_the_page_read_again(self):
        console, stand_in = self.open_page()
        self.choose_setout(2)
        before = len(stand_in.commands)
        stand_in.report("Arrived at camp: Pantrix form Set1 [Hunt]")
        self.wait("current", lambda: self.text("current") == "Current: Set1 Hunt")
        self.assertEqual(self.commands_after(stand_in, before, 1)[:1], ["preview 2"])

        # The game restarts: a new connection, whose first report is a key's refill.
        stand_in.close()
        console.plugin.close()
        self.wait("gone", lambda: "not connected" in self.text("link"))
        console.plugin = socket.create_connection(("127.0.0.1", console.plugin_port),
                                                  timeout=PATIENCE)
        restarted = StandIn(console)
        self.addCleanup(restarted.close)
        restarted.report("Pantrix form Set0 [Potions]")
        self.wait("the list again", lambda: len(self.entries()) == len(SAVE))
        self.choose_setout(1)
        self.assertEqual(asked(restarted.commands)[:2], ["list", "preview 1"])

    def test_another_save_loaded_makes_the_page_read_the_list_again(self):
        console, stand_in = self.open_page()
        before = len(stand_in.commands)
        stand_in.save = {4: ("Other save", 2, 2)}
        stand_in.report("Loaded Save Slot 2")
        self.wait("the other save's list",
                  lambda: [b.accessible_name for b in self.settled(self.entries)] ==
                  ["Set4 Other save 2 entries, 2 items"])
        self.assertEqual(self.commands_after(stand_in, before, 1)[:1], ["list"])


if __name__ == "__main__":
    unittest.main()
