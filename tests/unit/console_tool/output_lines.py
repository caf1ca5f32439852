"""A program's output, read line by line on its own thread so that the program never blocks on its
pipe, and looked through as it comes."""
import re
import threading
import time


class Lines:
    """Every line a stream (text or bytes) says, without its line end."""

    def __init__(self, stream):
        self.lines = []
        self.changed = threading.Condition()
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for line in stream:
            if isinstance(line, bytes):
                line = line.decode("utf-8", "replace")
            with self.changed:
                self.lines.append(line.rstrip("\n"))
                self.changed.notify_all()

    def wait_for(self, pattern, timeout):
        """The first match of `pattern` in a line, waiting up to `timeout` seconds; None if none."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for line in self.lines:
                    found = re.search(pattern, line)
                    if found:
                        return found
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.changed.wait(left)

    def count(self, pattern):
        with self.changed:
            return sum(1 for line in self.lines if re.search(pattern, line))
