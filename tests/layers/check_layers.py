#!/usr/bin/env python3
"""Checks that src/ is a ladder: each folder includes only from itself and the folders below it,
and only src/platform/ (and the DLL's entry file) includes a system header.

    check_layers.py <src folder>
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


def main():
    src = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parents[2] / "src")
    found = problems(src)
    for problem in found:
        print(problem)
    if not found:
        print("src/ is a ladder: " + " < ".join(LADDER))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
