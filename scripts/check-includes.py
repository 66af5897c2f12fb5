#!/usr/bin/env python3
"""Checks that every include in src/ points down.

A class is its .h and .cpp together; the check fails when
- classes include each other in a loop (A uses B's header and B uses A's), or
- folders include each other in a loop, or
- a file of a shared layer (data, ui, reports/engine) includes one from a folder above it.

Loops still being untied are listed in scripts/include-loops.known, one a line as this script
prints them; they are reported but do not fail the check. A loop not in the list fails it, and so
does a listed loop that is gone (take its line out: the list only shrinks).

Run from anywhere: scripts/check-includes.py [SRC_DIR]. Exit 0 when clean, 1 with the findings.
"""
import os
import re
import sys

# The layers from the bottom up: a folder may include its own layer and those below it only.
# Window folders sit on one layer and must not include each other in a loop.
LAYERS = [
    ["data"],
    ["reports/engine"],
    ["ui"],
    ["search", "reports", "application", "maintenance", "registration", "history", "security"],
    ["admin", "app"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(rel):
    """The layer folder a file belongs to: the longest LAYERS entry that prefixes it."""
    best = None
    for layer in LAYERS:
        for f in layer:
            if rel == f or rel.startswith(f + "/"):
                if best is None or len(f) > len(best):
                    best = f
    return best or rel.split("/")[0]


def layer_of(folder):
    for i, layer in enumerate(LAYERS):
        if folder in layer:
            return i
    return None


def unit(rel):
    return os.path.splitext(rel)[0]


def scc(graph):
    """Tarjan's strongly connected components, iterative; returns those with more than one node."""
    index, low, on, stack, out = {}, {}, set(), [], []
    counter = [0]
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph.get(root, ()))))]
        index[root] = low[root] = counter[0]
        counter[0] += 1
        stack.append(root)
        on.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                comp = []
                while True:
                    n = stack.pop()
                    on.discard(n)
                    comp.append(n)
                    if n == node:
                        break
                if len(comp) > 1:
                    out.append(sorted(comp))
    return out


def main():
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src"))
    files = {}
    for dirpath, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".cpp")):
                full = os.path.join(dirpath, name)
                files[os.path.relpath(full, src)] = full

    units, folders, problems = {}, {}, []
    for rel, full in sorted(files.items()):
        with open(full, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for inc in INCLUDE.findall(text):
            # Includes are written from src/ ("data/Statement.h") or beside the file ("Report.h").
            beside = os.path.normpath(os.path.join(os.path.dirname(rel), inc))
            target = inc if inc in files else beside if beside in files else None
            if target is None:
                continue
            if unit(target) != unit(rel):
                units.setdefault(unit(rel), set()).add(unit(target))
            here, there = folder_of(rel), folder_of(target)
            if here != there:
                folders.setdefault(here, set()).add(there)
                lh, lt = layer_of(here), layer_of(there)
                if lh is not None and lt is not None and lt > lh:
                    problems.append(f"{rel} includes {target}: {here} sits below {there}")

    for comp in scc(units):
        problems.append("classes include each other in a loop: " + ", ".join(comp))
    for comp in scc(folders):
        problems.append("folders include each other in a loop: " + ", ".join(comp))

    known_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include-loops.known")
    known = set()
    if os.path.exists(known_path):
        with open(known_path, encoding="utf-8") as f:
            known = {line.strip() for line in f if line.strip() and not line.startswith("#")}
    failures = [p for p in problems if p not in known]
    for p in problems:
        print(("known, still to untie: " if p in known else "") + p)
    for gone in sorted(known - set(problems)):
        failures.append(gone)
        print(f"untied, take it out of {os.path.basename(known_path)}: {gone}")
    if failures:
        print(f"include check: {len(failures)} problem(s)")
        return 1
    left = f" ({len(problems)} known loop(s) still to untie)" if problems else ""
    print(f"include check: {len(files)} files, every other include points down{left}" if problems
          else f"include check: {len(files)} files, every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
