#!/usr/bin/env python3
"""Checks that src/ is a ladder: each folder includes only from itself and the folders below it,
and only src/platform/ (and the DLL's entry file) includes a system header. src/host/ is a ladder
of its own: its files live in its sub-folders, each including only from itself and those below.
No two files include each other, through any number of others either: a header and its source
count as one, so a.cpp including b.h while b.h includes a.h is a cycle. With --console, checks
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
# Folders with a ladder of their own inside, bottom first.
NESTED = {
    "host": ["model", "save", "camp", "refill", "restore", "look", "play", "edit", "mark"],
}
# The library's face towards Windows: its entry point may include what it implements.
SYSTEM_HEADERS_ALLOWED = {"plugin/entry_windows.cpp"}
SYSTEM_HEADER = re.compile(
    r"#\s*include\s*<(windows|winsock2|ws2tcpip|winver|psapi|tlhelp32|intrin|unistd|fcntl|"
    r"poll|dlfcn|pthread|arpa/[^>]*|netinet/[^>]*|sys/[^>]*)(\.h)?>")
PROJECT_INCLUDE = re.compile(r'#\s*include\s*"(([^"/]+)/[^"]+)"')

# The console, bottom first, and then its top: the files outside any folder.
CONSOLE_LADDER = ["base", "terminal", "control", "link", "check", "web"]
ANY_INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')


def nested_problems(rel, number, name):
    """The ladder inside a folder of NESTED, for the file `rel` including `name`."""
    folder = rel.split("/")[0]
    target = name.split("/")[0]
    inner = NESTED.get(target)
    if inner is None:
        return []
    parts = name.split("/")
    if len(parts) < 3 or parts[1] not in inner:
        return [f"{rel}:{number}: includes {name}, in none of {target}/'s folders"]
    if folder != target:
        return []
    own = rel.split("/")[1]
    if own in inner and inner.index(parts[1]) > inner.index(own):
        return [f"{rel}:{number}: {target}/{own}/ includes from {target}/{parts[1]}/, above it"]
    return []


def module(rel):
    """A header and its source are one: the name without its suffix."""
    return rel.rsplit(".", 1)[0]


def include_cycles(edges):
    """Each cycle in the include graph between modules, once, as a list of modules."""
    index, low, stack, on_stack, cycles = {}, {}, [], set(), []

    def visit(node):
        # Tarjan's strongly connected components; the graph is small, so recursion is fine.
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(edges.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                cycles.append(cycle_through(sorted(component), edges))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return cycles


def cycle_through(component, edges):
    """One concrete cycle inside a strongly connected component, from its first module."""
    inside = set(component)
    start = component[0]
    paths = {start: [start]}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for nxt in sorted(edges.get(node, ())):
            if nxt == start:
                return paths[node] + [start]
            if nxt in inside and nxt not in paths:
                paths[nxt] = paths[node] + [nxt]
                queue.append(nxt)
    return component


def problems(src):
    found = []
    edges = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".cpp"}:
            continue
        rel = path.relative_to(src).as_posix()
        folder = rel.split("/")[0]
        if folder not in LADDER:
            found.append(f"{rel}: folder {folder}/ is not on the ladder")
            continue
        if folder in NESTED and (rel.count("/") < 2 or rel.split("/")[1] not in NESTED[folder]):
            found.append(f"{rel}: not in one of {folder}/'s folders: "
                         f"{', '.join(NESTED[folder])}")
        for number, line in enumerate(path.read_text().splitlines(), 1):
            include = PROJECT_INCLUDE.match(line.strip())
            if include:
                name, target = include.group(1), include.group(2)
                if target not in LADDER:
                    found.append(f"{rel}:{number}: includes from unknown folder {target}/")
                elif LADDER.index(target) > LADDER.index(folder):
                    found.append(f"{rel}:{number}: {folder}/ includes from {target}/, above it")
                else:
                    found.extend(nested_problems(rel, number, name))
                if module(name) != module(rel) and (src / name).is_file():
                    edges.setdefault(module(rel), set()).add(module(name))
            if SYSTEM_HEADER.match(line.strip()) and folder != "platform" and \
                    rel not in SYSTEM_HEADERS_ALLOWED:
                found.append(f"{rel}:{number}: system header outside platform/: {line.strip()}")
    for cycle in include_cycles(edges):
        found.append("include cycle: " + " -> ".join(cycle))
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
        ladder = " < ".join(LADDER) + "; " + "; ".join(
            f"{folder}/: " + " < ".join(inner) for folder, inner in NESTED.items()) + \
            "; no include cycle"
        name = "src/"
    for problem in found:
        print(problem)
    if not found:
        print(f"{name} is a ladder: {ladder}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
