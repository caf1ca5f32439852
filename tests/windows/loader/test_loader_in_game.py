"""The MSVC-ABI stand-in loader in the simulated game, started under Wine once per case with the
loader's environment variables, three probe plug-ins in nativePC/plugins (Load returning true,
Load returning false, no Load) and "quit" on its standard input. Checks the lines of loader.log
and which probes were freed (each writes probe.log when FreeLibrary unloads it).

Environment (set by CMake): THARNHOLD_EXE, LOADER_DLL, PROBE_DIR (the probe DLLs), WORK_DIR
(where the game folders go); WINE (default "wine") and WINEPREFIX as usual.
"""

import os
import re
import shutil
import subprocess
import unittest
from pathlib import Path

LOG_LINE = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) \[(-?\d+)\] (.*)$")
PLUGINS = "nativePC\\plugins\\"
LOADER_VARIABLES = ("THARNHOLD_VERSION", "LOADER_MIN_LOG_LEVEL", "LOADER_NULL_VERSION",
                    "LOADER_CALL_LOAD")


def loaded_lines():
    return [(1, f"[loader] loaded {PLUGINS}probe_{name}.dll")
            for name in ("load_false", "load_true", "no_load")]


def load_lines():
    return [(1, f"[loader] Load of {PLUGINS}probe_load_false.dll returned false"),
            (1, f"[loader] Load of {PLUGINS}probe_load_true.dll returned true"),
            (3, f"[loader] {PLUGINS}probe_no_load.dll exports no ?Load@@YA_NXZ")]


# name, environment, lines that must be there (level, text), texts no line may start with,
# probes freed before the game ended
CASES = [
    ("plain start", {},
     [(1, '[loader] game version "410918", log level 0')] + loaded_lines(),
     ["[loader] Load of", "[loader] unloaded"], []),
    ("version and threshold from the environment",
     {"THARNHOLD_VERSION": "4109180", "LOADER_MIN_LOG_LEVEL": "3"},
     [(1, '[loader] game version "4109180", log level 3')] + loaded_lines(), [], []),
    ("null version", {"LOADER_NULL_VERSION": "1", "THARNHOLD_VERSION": "410918"},
     [(1, "[loader] game version null, log level 0")], ["[loader] game version \""], []),
    ("Load called, every plug-in kept", {"LOADER_CALL_LOAD": "keep"},
     loaded_lines() + load_lines(), ["[loader] unloaded"], []),
    ("Load called, a false one unloaded", {"LOADER_CALL_LOAD": "unload"},
     loaded_lines() + load_lines()
     + [(1, f"[loader] unloaded {PLUGINS}probe_load_false.dll")],
     [f"[loader] unloaded {PLUGINS}probe_load_true.dll"], ["probe_load_false.dll"]),
    ("unknown Load mode", {"LOADER_CALL_LOAD": "Keep"},
     [(3, '[loader] LOADER_CALL_LOAD "Keep" is neither keep nor unload: Load is not called')]
     + loaded_lines(),
     ["[loader] Load of"], []),
]


class LoaderInTheGame(unittest.TestCase):
    def run_game(self, folder, environment):
        shutil.rmtree(folder, ignore_errors=True)
        plugins = folder / "nativePC" / "plugins"
        plugins.mkdir(parents=True)
        shutil.copy(os.environ["THARNHOLD_EXE"], folder / "Tharnhold.exe")
        shutil.copy(os.environ["LOADER_DLL"], folder / "loader.dll")
        for probe in Path(os.environ["PROBE_DIR"]).glob("probe_*.dll"):
            shutil.copy(probe, plugins / probe.name)
        env = {k: v for k, v in os.environ.items() if k not in LOADER_VARIABLES}
        env.update(environment)
        game = subprocess.run([os.environ.get("WINE", "wine"), "Tharnhold.exe"], cwd=folder,
                              env=env, input=b"quit\n", capture_output=True, timeout=120)
        self.assertEqual(game.returncode, 0, game.stdout.decode(errors="replace"))
        lines = []
        for line in (folder / "loader.log").read_bytes().decode().split("\r\n")[:-1]:
            match = LOG_LINE.match(line)
            self.assertIsNotNone(match, f"not a log line: {line!r}")
            lines.append((int(match[2]), match[3]))
        probe_log = folder / "probe.log"
        freed = probe_log.read_text().split() if probe_log.exists() else []
        return lines, [name for name in freed if name != "freed"]

    def test_cases(self):
        work = Path(os.environ["WORK_DIR"])
        for number, (name, environment, present, absent, freed) in enumerate(CASES):
            with self.subTest(name):
                lines, freed_probes = self.run_game(work / f"case{number}", environment)
                for line in present:
                    self.assertIn(line, lines)
                for prefix in absent:
                    self.assertEqual([t for _, t in lines if t.startswith(prefix)], [])
                self.assertEqual(sorted(freed_probes), freed)
                if freed:
                    # freed right after its Load said false
                    said = lines.index(
                        (1, f"[loader] Load of {PLUGINS}probe_load_false.dll returned false"))
                    self.assertEqual(lines[said + 1][1],
                                     f"[loader] unloaded {PLUGINS}probe_load_false.dll")


if __name__ == "__main__":
    unittest.main()
