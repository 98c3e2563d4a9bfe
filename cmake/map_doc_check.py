#!/usr/bin/env python3
"""docs/ARCHITECTURE.md against the link graph.

The page's section "The house map" has one row per library of cmake/Layers.cmake:

    | `library` | `folder` | stands on | stood on by |

This reads the map configure writes (<build>/layer_map.txt, suite_write_layer_map) and fails,
one line per fault, on a library of the table that has no row, on a row for a library that is
not in the table, on a folder that is not the library's CMake folder or one below it, and on a "stands on" or "stood on by" cell that names
other libraries than the library's direct links (or the libraries that link it directly):

    map_doc_check.py <build>/layer_map.txt <source root> [docs/ARCHITECTURE.md]
    map_doc_check.py --self-test      (a small map and page with one fault of each kind)
"""
import os
import re
import sys
import tempfile

from include_check import read_map

ROW = re.compile(r"^\|\s*`([A-Za-z0-9_]+)`\s*\|\s*`([^`]+)`\s*\|(.*)\|(.*)\|\s*$")
NAME = re.compile(r"`([A-Za-z0-9_]+)`")
SECTION = "## The house map"


def read_rows(path):
    """The rows of the house map's tables: library -> (folder, stands on, stood on by)."""
    rows, dupes = {}, []
    inside = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                inside = line.strip() == SECTION
                continue
            if not inside:
                continue
            m = ROW.match(line.rstrip("\n"))
            if not m:
                continue
            name = m.group(1)
            if name in rows:
                dupes.append(name)
            rows[name] = (m.group(2), set(NAME.findall(m.group(3))), set(NAME.findall(m.group(4))))
    return rows, dupes


def read_layers(root):
    """The libraries of cmake/Layers.cmake's table, in their order."""
    with open(os.path.join(root, "cmake", "Layers.cmake"), encoding="utf-8") as f:
        text = "\n".join(line.split("#")[0] for line in f.read().splitlines())
    m = re.search(r"set\(SUITE_LAYERS\b(.*?)\)", text, re.S)
    return m.group(1).split() if m else []


def check(libs, root, page):
    rows, dupes = read_rows(page)
    layers = read_layers(root)
    faults = ["%s has two rows" % n for n in dupes]
    links = {n: {l for l in lib["links"] if l in libs and l != n} for n, lib in libs.items()}
    users = {n: set() for n in libs}
    for n, ls in links.items():
        for l in ls:
            users[l].add(n)

    def differ(n, cell, real, written):
        if real - written:
            faults.append("%s: %s leaves out %s" % (n, cell, ", ".join(sorted(real - written))))
        if written - real:
            faults.append("%s: %s names %s, which is not so" % (n, cell, ", ".join(sorted(written - real))))

    top = os.path.realpath(root)
    for n in layers:
        if n not in rows:
            faults.append("%s has no row in %s" % (n, page))
    # A library this build did not configure (an option or a missing package) keeps its row
    # unchecked.
    for n in sorted((n for n in libs if n in rows), key=lambda n: libs[n]["index"]):
        folder, on, by = rows[n]
        real = os.path.realpath(libs[n]["folder"])
        written = os.path.realpath(os.path.join(top, folder))
        if not os.path.isdir(written) or not (written == real or written.startswith(real + "/")):
            faults.append("%s: its folder is %s (or one below it), not %s" % (n, os.path.relpath(real, top), folder))
        differ(n, "stands on", links[n], on)
        differ(n, "stood on by", users[n], by)
    for n in sorted(set(rows) - set(layers)):
        faults.append("%s has a row but no place in cmake/Layers.cmake" % n)
    return faults


def self_test():
    """Three libraries a < b < c (b links a, c links a and b); the page lacks c's row, gives
    b a wrong folder, leaves out one of c's links from a's users and keeps a row for a library
    that is gone."""
    with tempfile.TemporaryDirectory() as root:
        for d in ("a", "b", "c", "cmake"):
            os.makedirs(os.path.join(root, d))
        with open(os.path.join(root, "cmake", "Layers.cmake"), "w", encoding="utf-8") as f:
            f.write("# the table (of three)\nset(SUITE_LAYERS\n    # bottom\n    a b\n    c)\n")
        with open(os.path.join(root, "map.txt"), "w", encoding="utf-8") as f:
            for name, index, links in (("a", 0, ""), ("b", 1, "a"), ("c", 2, "a;b")):
                f.write("\t".join([name, str(index), "common", os.path.join(root, name), "", "", "", links]) + "\n")
        page = os.path.join(root, "ARCHITECTURE.md")
        with open(page, "w", encoding="utf-8") as f:
            f.write("# Architecture\n\n| `a` | `x` | y | z |\n\n" + SECTION + "\n\n"
                    "| library | folder | stands on | stood on by |\n|---|---|---|---|\n"
                    "| `a` | `a` | — | `b` |\n"
                    "| `b` | `elsewhere` | `a`, `c` | — |\n"
                    "| `gone` | `gone` | — | — |\n\n## Next\n\n| `c` | `c` | `a`, `b` | — |\n")
        faults = check(read_map(os.path.join(root, "map.txt")), root, page)
        for f in faults:
            print(f)
        expected = [
            "a: stood on by leaves out c",
            "b: its folder is b (or one below it), not elsewhere",
            "b: stood on by leaves out c",
            "b: stands on names c, which is not so",
            "c has no row in " + page,
            "gone has a row but no place in cmake/Layers.cmake",
        ]
        if sorted(faults) != sorted(expected):
            print("self-test: expected just these faults: %s" % expected)
            return 1
        print("self-test: the missing, stale and wrong rows were found")
        return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) not in (3, 4):
        print(__doc__)
        return 2
    page = argv[3] if len(argv) == 4 else os.path.join(argv[2], "docs", "ARCHITECTURE.md")
    libs = read_map(argv[1])
    faults = check(libs, argv[2], page)
    for f in faults:
        print(f)
    if faults:
        print("%d fault(s): docs/ARCHITECTURE.md's house map is not the link graph" % len(faults))
        return 1
    print("docs/ARCHITECTURE.md names every one of the %d libraries with its links" % len(libs))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
