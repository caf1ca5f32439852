#!/usr/bin/env python3
"""Checks that src/ is a ladder: each folder includes only from itself and the folders below it,
and only src/platform/ (and the DLL's entry file) includes a system header. With --console, checks
tools/console/ the same way: its files at the top (main.cpp, console_server.*) may include any
folder, and any folder may include the plug-in's library from src/.

    check_layers.py <src folder>
    check_layers.py --console <tools/console folder> <src folder>
"""
import re
import sys
from pathlib import Path

# Bottom first. A folder may include from the folders before it in this list.
LADDER = ["platform", "console", "log", "game", "link", "config", "host", "plugin"]
# The library's face towards Windows: its entry point may include what it implements.
SYSTEM_HEADERS_ALLOWED = {"plugin/entry_windows.cpp"}
SYSTEM_HEADER = re.compile(
    r"#\s*include\s*<(windows|winsock2|ws2tcpip|winver|psapi|tlhelp32|intrin|unistd|fcntl|"
    r"poll|dlfcn|pthread|arpa/[^>]*|netinet/[^>]*|sys/[^>]*)(\.h)?>")
PROJECT_INCLUDE = re.compile(r'#\s*include\s*"([^"/]+)/[^"]+"')

# The console, bottom first, and then its top: the files outside any folder.
CONSOLE_LADDER = ["base", "terminal", "control", "link", "check", "web"]
ANY_INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')


def problems(src):
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".cpp"}:
            continue
        rel = path.relative_to(src).as_posix()
        folder = rel.split("/")[0]
        if folder not in LADDER:
            found.append(f"{rel}: folder {folder}/ is not on the ladder")
            continue
        for number, line in enumerate(path.read_text().splitlines(), 1):
            include = PROJECT_INCLUDE.match(line.strip())
            if include:
                target = include.group(1)
                if target not in LADDER:
                    found.append(f"{rel}:{number}: includes from unknown folder {target}/")
                elif LADDER.index(target) > LADDER.index(folder):
                    found.append(f"{rel}:{number}: {folder}/ includes from {target}/, above it")
            if SYSTEM_HEADER.match(line.strip()) and folder != "platform" and \
                    rel not in SYSTEM_HEADERS_ALLOWED:
                found.append(f"{rel}:{number}: system header outside platform/: {line.strip()}")
    return found


def console_problems(console, src):
    found = []
    for path in sorted(console.rglob("*")):
        if path.suffix not in {".h", ".cpp"}:
            continue
        rel = path.relative_to(console).as_posix()
        folder = rel.split("/")[0] if "/" in rel else None
        if folder is not None and folder not in CONSOLE_LADDER:
            found.append(f"{rel}: folder {folder}/ is not on the ladder")
            continue
        for number, line in enumerate(path.read_text().splitlines(), 1):
            include = ANY_INCLUDE.match(line.strip())
            if not include:
                continue
            name = include.group(1)
            if (console / name).is_file():
                target = name.split("/")[0] if "/" in name else None
                if folder is None:
                    continue
                if target is None:
                    found.append(f"{rel}:{number}: {folder}/ includes {name} from the top")
                elif CONSOLE_LADDER.index(target) > CONSOLE_LADDER.index(folder):
                    found.append(f"{rel}:{number}: {folder}/ includes from {target}/, above it")
            elif "/" in name and not (src / name).is_file():
                found.append(f"{rel}:{number}: includes {name}, in neither the console nor src/")
    return found


def main():
    args = sys.argv[1:]
    root = Path(__file__).parents[2]
    if args[:1] == ["--console"]:
        console = Path(args[1]) if len(args) > 1 else root / "tools/console"
        src = Path(args[2]) if len(args) > 2 else root / "src"
        found = console_problems(console, src)
        ladder = " < ".join(CONSOLE_LADDER + ["main.cpp, console_server"])
        name = "tools/console/"
    else:
        found = problems(Path(args[0]) if args else root / "src")
        ladder = " < ".join(LADDER)
        name = "src/"
    for problem in found:
        print(problem)
    if not found:
        print(f"{name} is a ladder: {ladder}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
