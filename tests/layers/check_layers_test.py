#!/usr/bin/env python3
"""The ladder check on small trees: what it must find, and what it must let through."""
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
import check_layers  # noqa: E402


def tree(test, files):
    root = Path(tempfile.mkdtemp())
    test.addCleanup(shutil.rmtree, root)
    for rel, text in files.items():
        (root / rel).parent.mkdir(parents=True, exist_ok=True)
        (root / rel).write_text(text)
    return root


def include(*names):
    return "".join(f'#include "{name}"\n' for name in names)


class Ladder(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("a clean ladder", {
                "host/model/value.h": "",
                "host/save/where.h": include("host/model/value.h", "platform/os.h"),
                "host/save/where.cpp": include("host/save/where.h"),
                "plugin/main.cpp": include("host/save/where.h"),
                "platform/os.h": "",
            }, []),
            ("a host folder including from one above it", {
                "host/model/value.h": include("host/save/where.h"),
                "host/save/where.h": "",
            }, ["host/model/value.h:1: host/model/ includes from host/save/, above it"]),
            ("a file directly in host/, and an include of it", {
                "host/loose.h": "",
                "plugin/main.cpp": include("host/loose.h"),
            }, ["host/loose.h: not in one of host/'s folders: " +
                ", ".join(check_layers.NESTED["host"]),
                "plugin/main.cpp:1: includes host/loose.h, in none of host/'s folders"]),
            ("a source and a header including each other's module", {
                "host/play/run.h": "",
                "host/play/run.cpp": include("host/play/run.h", "host/play/undo.h"),
                "host/play/undo.h": include("host/play/run.h"),
            }, ["include cycle: host/play/run -> host/play/undo -> host/play/run"]),
            ("a cycle through three modules", {
                "config/a.h": include("config/b.h"),
                "config/b.h": include("config/c.h"),
                "config/c.h": "",
                "config/c.cpp": include("config/a.h"),
            }, ["include cycle: config/a -> config/b -> config/c -> config/a"]),
            ("a folder above including from one below, twice over", {
                "link/l.h": include("platform/os.h"),
                "platform/os.h": "",
                "platform/os.cpp": include("platform/os.h", "link/l.h"),
            }, ["platform/os.cpp:2: platform/ includes from link/, above it",
                "include cycle: link/l -> platform/os -> link/l"]),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                self.assertEqual(check_layers.problems(tree(self, files)), expected)


if __name__ == "__main__":
    unittest.main()
