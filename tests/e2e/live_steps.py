"""Steps and texts shared by the live behaviour tests: the plug-in's log lines, the console
program's byte stream, a barrier on the worker's main loop, and host memory set-up.

The plug-in's lines are checked as whole lists wherever possible, so that a missing, extra or
reordered line fails the test, not only a missing one."""

import time

CMD = "[Pantrix] [Console] "
LOADING = "Pantrix loading..."
CREATE_SOCKET = "[Pantrix] [Console] Create the socket"
CONNECTED = "[Pantrix] [Console] Success"
NOT_CONNECTED = "[Pantrix] [Console] Failed"
READY = "[Pantrix] Ready..."
NO_LAST_SETOUT = "[Pantrix] NO PantrixLastSet.log"
RELOAD = "[Pantrix] [Console] Reoload Plugin"
TOO_FAR = "[Pantrix] Too far away from supply point"
EMPTY_SETOUT = "[Pantrix] setout is empty"

END, HOME = 35, 36
# Before detection: 5 s + 40 s of the plug-in's waits and one 2 s detection, plus room on a
# loaded machine.
FIRST_READY = 150


def slot_line(slot):
    return f"[Pantrix] Loaded Save Slot {slot}"


def last_setout_line(number):
    return f"[Pantrix] PantrixLastSet {number}"


def form(number, name):
    """The refill's result line."""
    return f"[Pantrix] Pantrix form Set{number} [{name}]"


def is_refill_report(text):
    """One of the three lines that end every refill that got as far as the proximity rule."""
    return text.startswith("[Pantrix] Pantrix form Set") or text in (TOO_FAR, EMPTY_SETOUT)


def nearest_camp(stage, units, range_=500):
    """The line after TOO_FAR when the stage has camps."""
    return f"[Pantrix] Nearest camp of stage {stage} is {units} units away (Range {range_})"


def no_camp_listed(stage):
    """The line after TOO_FAR when the stage has none."""
    return f"[Pantrix] Stage {stage} has no camp listed: at a camp, camp here marks it"


def is_too_far_hint(text):
    return (text.startswith("[Pantrix] Nearest camp of stage ") or
            (text.startswith("[Pantrix] Stage ") and
             text.endswith(" has no camp listed: at a camp, camp here marks it")))


def is_camp_answer(text):
    """The answers of camp here, camp forget and where."""
    return (text.startswith(("[Pantrix] Camp marked: ", "[Pantrix] Camp already listed: ",
                             "[Pantrix] Camp forgotten: ")) or
            (text.startswith("[Pantrix] Stage ") and " at [" in text) or
            text.endswith((", camp skipped", ", forget skipped", ", where skipped")))


def is_echoed(text):
    """The reports that also go to the console program."""
    return is_refill_report(text) or text == RELOAD or is_too_far_hint(text) or is_camp_answer(text)


def wire(texts):
    """The bytes a console program receives for these log lines."""
    return b"".join(b"console " + t.encode("utf-8") for t in texts if is_echoed(t))


def plugin_lines(game, after=0):
    """The plug-in's log lines from index `after` on (the stand-in loader writes its own too)."""
    return [line for line in game.log_lines()[after:] if "Pantrix" in line.text]


def plugin_texts(game, after=0):
    return [line.text for line in plugin_lines(game, after)]


def refill_reports(game, after=0):
    return [t for t in game.log_texts()[after:] if is_refill_report(t)]


def wait_for_reports(game, after, count, timeout=30):
    """Waits until `count` refill reports stand in the log from index `after` on."""
    deadline = time.time() + timeout
    while True:
        reports = refill_reports(game, after)
        if len(reports) >= count:
            return reports
        if not game.alive():
            raise RuntimeError(f"host ended; log: {game.log_texts()[after:]}")
        if time.time() > deadline:
            raise TimeoutError(f"{count} refill reports not logged within {timeout} s; "
                               f"log: {game.log_texts()[after:]}")
        time.sleep(0.1)


def wait_for_line(game, text, after, timeout=30):
    return game.wait_for_log(text, timeout=timeout, after=after)


def key_barrier(game, after, reports_before, key=END):
    """Taps the refill key twice, waiting for its report each time, so that whatever reached the
    console link before the first tap has been carried out when this returns: the second tap is
    seen in a pass that began after the first tap's report, and every pass polls the link before
    it tests the keys. Each tap refills exactly once. `reports_before` is the number of refill
    reports expected from index `after` on before the taps."""
    for taps in (1, 2):
        game.cmd(f"key tap {key}")
        wait_for_reports(game, after, reports_before + taps)


def items(pairs):
    """Host-sim item words: (id, count) or (id, count, extra)."""
    words = []
    for entry in pairs:
        word = f"{entry[0]}:{entry[1]}"
        if len(entry) > 2:
            word += f":{entry[2]:x}"
        words.append(word)
    return " ".join(words)


def id_counts(reply, key):
    """[(id, count)] of every entry of a read reply."""
    return [(entry[0], entry[1]) for entry in reply[key]]


def extras(reply, key):
    """Bytes 8..15 of every entry of a read reply."""
    return [entry[2] for entry in reply[key]]


def padded(pairs, size):
    return [tuple(p[:2]) for p in pairs] + [(0, 0)] * (size - len(pairs))


def plugin_file(game, name):
    return game.folder / "nativePC" / "plugins" / name


def write_plugin_file(game, name, content):
    path = plugin_file(game, name)
    if isinstance(content, bytes):
        path.write_bytes(content)
    else:
        path.write_text(content)


class ConsoleStream:
    """The bytes the plug-in sent to the console side, gathered across reads."""

    def __init__(self, game):
        self.game = game
        self.data = b""

    def wait_for(self, expected, timeout=20):
        self.data = self.game.console_read_until(self.data, lambda data: expected in data,
                                                 timeout)

    def wait_for_length(self, length, timeout=20):
        self.data = self.game.console_read_until(self.data, lambda data: len(data) >= length,
                                                 timeout)
