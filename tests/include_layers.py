#!/usr/bin/env python3
"""The source folders include one another in layers, never in a cycle.

    include_layers.py SOURCE_DIR

Reads every `#include "folder/..."` line of the .h and .cpp files under the source folders
(cli/, core/, input/, scan/, pipeline/, output/, mosaic/, platform/; a subfolder such as scan/kernels/
counts as its top folder) and builds the graph of which folder includes which. Fails, naming
the folders and one include line of each step, where the graph has a cycle, or where a folder
includes one of a higher layer:

    platform  <-  core  <-  scan  <-  input  <-  pipeline, output  <-  mosaic  <-  cli

(each folder may include those to its left; pipeline and output are one layer, and between
them the cycle check keeps the includes one way). Before the tree, the check is run on small
made-up trees, one with a cycle and one without, so that it is known to tell them apart.
"""
import os
import re
import sys
import tempfile

LAYERS = {
    "platform": 0,
    "core": 1,
    "scan": 2,
    "input": 3,
    "pipeline": 4,
    "output": 4,
    "mosaic": 5,
    "cli": 6,
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]*"')


def folder_graph(root):
    """{(from, to): "file:line: #include ..."}, the first include of each edge between folders."""
    edges = {}
    for folder in sorted(LAYERS):
        top = os.path.join(root, folder)
        for directory, subdirectories, files in os.walk(top):
            subdirectories.sort()
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match or match.group(1) not in LAYERS or match.group(1) == folder:
                            continue
                        where = "%s:%d: %s" % (os.path.relpath(path, root), number, line.strip())
                        edges.setdefault((folder, match.group(1)), where)
    return edges


def find_cycle(edges):
    """One cycle of the graph as a list of folders, its first one repeated at its end; or None."""
    successors = {}
    for start, end in sorted(edges):
        successors.setdefault(start, []).append(end)
    state = {}  # absent: not visited; 1: on the current path; 2: done
    path = []

    def visit(folder):
        state[folder] = 1
        path.append(folder)
        for successor in successors.get(folder, []):
            if state.get(successor) == 1:
                return path[path.index(successor):] + [successor]
            if successor not in state:
                cycle = visit(successor)
                if cycle:
                    return cycle
        path.pop()
        state[folder] = 2
        return None

    for folder in sorted(successors):
        if folder not in state:
            cycle = visit(folder)
            if cycle:
                return cycle
    return None


def faults(root):
    """The lines that say what is wrong with the tree at `root`; none when it is sound."""
    edges = folder_graph(root)
    lines = []
    cycle = find_cycle(edges)
    if cycle:
        lines.append("include cycle between folders: " + " -> ".join(cycle))
        for start, end in zip(cycle, cycle[1:]):
            lines.append("  %s -> %s: %s" % (start, end, edges[(start, end)]))
    for (start, end), where in sorted(edges.items()):
        if LAYERS[end] > LAYERS[start]:
            lines.append("%s/ includes %s/, a higher layer: %s" % (start, end, where))
    return lines


def write_tree(root, files):
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as out:
            out.write(text)


def check_the_check():
    """The check finds a cycle in a made-up tree that has one, and nothing in one that has none."""
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, {
            "core/a.h": '#pragma once\n#include "platform/io.h"\n',
            "scan/kernels/k.cpp": '#include "core/a.h"\n#include "scan/b.h"\n',
            "pipeline/run.h": '#include "output/c.h"\n#include "input/d.h"\n',
            "output/c.h": '#include <cstdio>\n#include "core/a.h"\n// #include "cli/x.h"\n',
            "platform/io.h": "#pragma once\n",
        })
        sound = faults(root)
        if sound:
            return ["the check finds faults in a sound tree:"] + sound
        write_tree(root, {"output/c.h": '  #  include "pipeline/run.h"\n'})
        cycle = faults(root)
        expected = "include cycle between folders: output -> pipeline -> output"
        if not cycle or cycle[0] != expected:
            return ["the check misses the cycle output -> pipeline -> output:"] + cycle
        write_tree(root, {
            "core/a.h": '#include "scan/kernels/k.h"\n',
            "scan/kernels/k.cpp": '#include "scan/b.h"\n',
            "output/c.h": "",
        })
        upward = faults(root)
        expected = 'core/ includes scan/, a higher layer: core/a.h:1: #include "scan/kernels/k.h"'
        if upward != [expected]:
            return ["the check misses core/ including scan/:"] + upward
    return []


def main():
    if len(sys.argv) != 2:
        print("usage: include_layers.py SOURCE_DIR", file=sys.stderr)
        return 2
    root = sys.argv[1]
    missing = [folder for folder in LAYERS if not os.path.isdir(os.path.join(root, folder))]
    if missing:
        print("no source folder %s under %s" % (", ".join(missing), root), file=sys.stderr)
        return 1
    lines = check_the_check() or faults(root)
    for line in lines:
        print(line, file=sys.stderr)
    if lines:
        return 1
    edges = folder_graph(root)
    print("%d includes between folders, no cycle, each to a lower layer:" % len(edges))
    for start, end in sorted(edges):
        print("  %s -> %s" % (start, end))
    return 0


if __name__ == "__main__":
    sys.exit(main())
