#!/usr/bin/env python3
"""The include graph of the source folders: rooms, floors, back-arrows and circles.

Reads the quote includes of every .h/.cpp file under the library folders (tests/ and bench/ sit
on top and are left out). A unit is a header with the .cpp files of the same stem. It reports:
- rooms: the folders with their files and units;
- floors: the folder order, lowest first (a folder may include only its own floor and those below);
- arrows: includes from one folder into another, and the back-arrows among them (into a higher
  floor, or into a folder not on the list);
- circles: strongly connected components of units, A -> B when a file of A includes B's header.
A .cpp with no header of its stem belongs to the header it includes first when that header is in
its own folder (ControllerPages.cpp to MainController.h); a program's main.cpp is a unit alone.
Usage: include-graph.py [--root DIR] [--quiet]   exit status 1 when a back-arrow or circle exists.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

# Lowest first. The program's entry sits on top of everything it wires.
FLOORS = [
    "platform",
    "model",
    "solver",
    "xlsx",
    "workbooks",
    "app",
    "drawing",
    "ui/core",
    "ui/panes",
    "ui/widgets",
    "session",
    "program",
]
SKIPPED = {"tests", "bench", "build", ".git", "cmake", "data", "resources", "scripts"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def source_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        top = rel.split(os.sep)[0]
        if top in SKIPPED or top.startswith("build"):
            dirnames[:] = []
            continue
        for name in filenames:
            if name.endswith((".h", ".cpp")):
                yield os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/")


def folder_of(path):
    return os.path.dirname(path) or "."


def unit_of(path):
    return os.path.splitext(path)[0]


def owners(files, includes):
    """The unit of each file: its stem, or for a .cpp without a header of its stem the header of
    its own folder it includes first."""
    present = set(files)
    owner = {}
    for path in files:
        stem = unit_of(path)
        owner[path] = stem
        if not path.endswith(".cpp") or stem + ".h" in present or os.path.basename(path) == "main.cpp":
            continue
        first = includes[path][0] if includes[path] else None
        if first and folder_of(first) == folder_of(path):
            owner[path] = unit_of(first)
    return owner


def resolve(root, including, target):
    """The tree path an include names: relative to the project root, else to the including file."""
    for candidate in (target, os.path.join(folder_of(including), target)):
        norm = os.path.normpath(candidate).replace(os.sep, "/")
        if os.path.isfile(os.path.join(root, norm)):
            return norm
    return None


def strongly_connected(nodes, edges):
    """Tarjan's algorithm, iterative so deep chains do not hit the recursion limit."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = 0
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                result.append(sorted(component))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--quiet", action="store_true", help="print only the summary")
    args = parser.parse_args()
    root = os.path.abspath(args.root)

    files = sorted(source_files(root))
    includes = {}
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as handle:
            text = handle.read()
        found = (resolve(root, path, target) for target in INCLUDE.findall(text))
        ordered = []  # in the order written: the first include names a .cpp's own header
        for target in found:
            if target and target != path and target not in ordered:
                ordered.append(target)
        includes[path] = ordered

    rooms = defaultdict(list)
    for path in files:
        rooms[folder_of(path)].append(path)
    floor = {name: number for number, name in enumerate(FLOORS)}

    arrows = defaultdict(int)
    back = []
    for path in files:
        for target in includes[path]:
            source_room, target_room = folder_of(path), folder_of(target)
            if source_room == target_room:
                continue
            arrows[(source_room, target_room)] += 1
            if floor.get(target_room, len(FLOORS)) > floor.get(source_room, -1):
                back.append((path, target))

    owner = owners(files, includes)
    units = set(owner.values())
    edges = defaultdict(set)
    for path in files:
        for target in includes[path]:
            if target.endswith(".h") and owner[target] != owner[path]:
                edges[owner[path]].add(owner[target])
    circles = [c for c in strongly_connected(units, edges) if len(c) > 1]
    members = defaultdict(int)
    for path in files:
        members[owner[path]] += 1

    unplaced = sorted(room for room in rooms if room not in floor)
    print(f"rooms: {len(rooms)} folders, {len(files)} files, {len(units)} units")
    if not args.quiet:
        for room in sorted(rooms, key=lambda r: (floor.get(r, len(FLOORS)), r)):
            count = len({owner[p] for p in rooms[room]})
            print(f"  {room:12} floor {floor.get(room, '?')!s:>2}: {len(rooms[room])} files, {count} units")
    print(f"floors: {' < '.join(name for name in FLOORS if name in rooms)}")
    if unplaced:
        print(f"  not on a floor: {', '.join(unplaced)}")
    print(f"arrows: {len(arrows)} between folders, {len(back)} includes run back up")
    if not args.quiet:
        for (source_room, target_room), count in sorted(arrows.items()):
            upward = floor.get(target_room, len(FLOORS)) > floor.get(source_room, -1)
            mark = "  BACK" if upward else ""
            print(f"  {source_room} -> {target_room}: {count}{mark}")
    for path, target in back:
        print(f"  back: {path} -> {target}")
    print(f"circles: {len(circles)}")
    for circle in circles:
        size = sum(members[unit] for unit in circle)
        print(f"  {len(circle)} units, {size} files: {' '.join(circle)}")
    return 1 if back or circles else 0


if __name__ == "__main__":
    sys.exit(main())
