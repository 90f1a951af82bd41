#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Which files of the platform layer call each other round in a circle.

Reads the layer's object files of a build (nm: the symbols each defines and
each needs), draws an edge from a file to every file that defines a symbol
it needs, and prints the strongly connected parts of that graph (Tarjan's
algorithm) with more than one file: the files that can be read, built and
tested only together.

    scripts/layer-cycles.py [BUILD_DIR] [--apart FILE...]

BUILD_DIR defaults to build.  With --apart, fails (exit 1) when one of the
named files (win16/ names without .cpp: trayicon, controls/edit) is in a
circle with any other: the suite checks so that the desktop's parts stay
out of the core's circle.
"""
import os
import subprocess
import sys


def objects(build):
    root = os.path.join(build, "win16", "CMakeFiles", "win16.dir")
    for folder, _, files in os.walk(root):
        for name in files:
            if name.endswith(".o"):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root)[: -len(".cpp.o")], path


def symbols(path):
    out = subprocess.run(["nm", "--defined-only", "-g", path], capture_output=True, text=True, check=True).stdout
    defined = {line.split()[-1] for line in out.splitlines() if len(line.split()) == 3 and line.split()[1] not in "wWvV"}
    out = subprocess.run(["nm", "--undefined-only", path], capture_output=True, text=True, check=True).stdout
    needed = {line.split()[-1] for line in out.splitlines() if line.split()}
    return defined, needed


def strongly_connected(graph):
    index, low, on_stack, stack, parts, counter = {}, {}, set(), [], [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                part.append(w)
                if w == v:
                    break
            parts.append(sorted(part))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return parts


def main():
    args = sys.argv[1:]
    apart = []
    if "--apart" in args:
        apart = args[args.index("--apart") + 1:]
        args = args[:args.index("--apart")]
    build = args[0] if args else "build"
    files = {name: symbols(path) for name, path in objects(build)}
    if not files:
        sys.exit(f"no object files of the layer under {build}")
    owner = {}
    for name, (defined, _) in files.items():
        for symbol in defined:
            owner[symbol] = name
    graph = {name: {owner[s] for s in needed if s in owner and owner[s] != name}
             for name, (_, needed) in files.items()}
    parts = [p for p in strongly_connected(graph) if len(p) > 1]
    print(f"{len(files)} files in the layer")
    for part in sorted(parts, key=len, reverse=True):
        print(f"{len(part)} files call each other round: {' '.join(part)}")
    if not parts:
        print("no circle")
    unknown = [name for name in apart if name not in files]
    if unknown:
        sys.exit(f"no such file of the layer: {' '.join(unknown)}")
    caught = [(name, part) for name in apart for part in parts if name in part]
    for name, part in caught:
        print(f"{name} is in a circle with {' '.join(p for p in part if p != name)}", file=sys.stderr)
    if caught:
        sys.exit(1)


if __name__ == "__main__":
    main()
