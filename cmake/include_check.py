#!/usr/bin/env python3
"""The house map at the level of includes.

configure writes every library of cmake/Layers.cmake with its place, family, folder, sources,
include folders and links to <build>/layer_map.txt (suite_write_layer_map). This reads it,
resolves each `#include "..."` of a library's sources and own headers as the compiler would
(the including file's folder, the library's include folders, then those its links hand on, in
link order), finds the library that owns the header and fails on an include that points up
the table or across the families, one line per fault:

    include_check.py <build>/layer_map.txt <source root>
    include_check.py --self-test      (a small tree with one wrong include of each kind)

A header belongs to the library that lists it among its sources, else to the one whose sources
lie in its folder, else to the library with the nearest include folder above it. Includes that reach no library's header (the system's, the
tests', generated ones) are not checked.
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
HEADER_SUFFIXES = (".h", ".hpp", ".inc")
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hpp", ".inc")


def plain(value):
    """A property entry without its generator expression, or None for one that only a build
    configuration or an install decides."""
    m = re.fullmatch(r"\$<(?:BUILD_INTERFACE|LINK_ONLY):(.*)>", value)
    if m:
        value = m.group(1)
    if not value or "$<" in value:
        return None
    return value


def read_map(path):
    libs = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 8:
                continue
            name, index, family, folder, sources, includes, interface, links = parts

            def entries(text):
                return [v for v in (plain(x) for x in text.split(";")) if v]

            libs[name] = {
                "index": int(index),
                "family": family,
                "folder": folder,
                "sources": [s if os.path.isabs(s) else os.path.join(folder, s) for s in entries(sources)],
                "includes": entries(includes),
                "interface": entries(interface),
                "links": entries(links),
            }
    return libs


def inside(path, folder):
    return path == folder or path.startswith(folder.rstrip("/") + "/")


def check(libs, root):
    root = os.path.realpath(root)
    tests = re.compile(r"/(tests|bench|demo|fuzz)(/|$)")
    for lib in libs.values():
        lib["sources"] = [os.path.realpath(s) for s in lib["sources"] if inside(os.path.realpath(s), root)]
        lib["includes"] = [os.path.realpath(d) for d in lib["includes"] if inside(os.path.realpath(d), root)]
        lib["interface"] = [os.path.realpath(d) for d in lib["interface"] if inside(os.path.realpath(d), root)]
        lib["own"] = sorted(set(lib["includes"]) | set(lib["interface"]))
        lib["files"] = set(lib["sources"])
        lib["dirs"] = {os.path.dirname(s) for s in lib["sources"] if not s.endswith(HEADER_SUFFIXES)}

    # What a library hands on to those that link it: its interface folders, then its links'.
    handed = {}

    def hands(name, seen):
        if name in handed:
            return handed[name]
        if name in seen or name not in libs:
            return []
        seen.add(name)
        out = list(libs[name]["interface"])
        for link in libs[name]["links"]:
            out += [d for d in hands(link, seen) if d not in out]
        handed[name] = out
        return out

    search = {}
    for name, lib in libs.items():
        dirs = list(lib["includes"])
        for link in lib["links"]:
            dirs += [d for d in hands(link, set()) if d not in dirs]
        search[name] = dirs

    def owners(header):
        found = [n for n, lib in libs.items() if header in lib["files"]]
        if found:
            return found
        folder = os.path.dirname(header)
        found = [n for n, lib in libs.items() if folder in lib["dirs"]]
        if found:
            return found
        # The nearest include folder above the header, of a library whose own folder holds
        # it (a folder another library's build adds to its path does not make it its owner).
        for own_folder_only in (True, False):
            best, found = -1, []
            for n, lib in libs.items():
                if own_folder_only and not inside(header, os.path.realpath(lib["folder"])):
                    continue
                for d in lib["own"]:
                    if inside(header, d) and not tests.search(header[len(d):]):
                        if len(d) > best:
                            best, found = len(d), [n]
                        elif len(d) == best and n not in found:
                            found.append(n)
            if found:
                return found
        return []

    def allowed(includer, owner):
        return why(includer, owner) is None

    def why(includer, owner):
        a, b = libs[includer], libs[owner]
        if a["family"] != b["family"] and "common" not in (a["family"], b["family"]):
            return "is of the other family: the families never include each other"
        if a["family"] == "common" and b["family"] != "common":
            return "is of the %s family: the platform stands on neither family" % b["family"]
        if b["index"] >= a["index"]:
            return "stands above it in cmake/Layers.cmake"
        return None

    owner_cache = {}
    faults = []
    for name, lib in sorted(libs.items(), key=lambda kv: kv[1]["index"]):
        files = set(s for s in lib["sources"] if s.endswith(SOURCE_SUFFIXES))
        for d in lib["own"]:
            for base, subdirs, names in os.walk(d):
                subdirs[:] = [s for s in subdirs if s not in ("tests", "bench", "demo", "fuzz")]
                for n in names:
                    path = os.path.join(base, n)
                    if n.endswith(HEADER_SUFFIXES):
                        if path not in owner_cache:
                            owner_cache[path] = owners(path)
                        if name in owner_cache[path]:
                            files.add(path)
        for path in sorted(files):
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
            except OSError:
                continue
            for m in INCLUDE.finditer(text):
                wanted = m.group(1)
                target = None
                for d in [os.path.dirname(path)] + search[name]:
                    candidate = os.path.normpath(os.path.join(d, wanted))
                    if os.path.isfile(candidate):
                        target = os.path.realpath(candidate)
                        break
                if target is None or not inside(target, root):
                    continue
                if target not in owner_cache:
                    owner_cache[target] = owners(target)
                found = owner_cache[target]
                if not found or name in found or any(allowed(name, o) for o in found):
                    continue
                line = text.count("\n", 0, m.start()) + 1
                faults.append("%s:%d: %s includes \"%s\" of %s, which %s" % (
                    os.path.relpath(path, root), line, name, wanted, " / ".join(found), why(name, found[0])))
    return faults


def self_test():
    """A platform library, a lower and an upper library of one family and one of the other
    family. Each of the three first reaches a header it may not include through a folder its
    build adds by hand (as a wrong include path would): the platform one of the family, the
    lower one of the upper, the upper one of the other family. Their right includes, an
    include of nobody's header and a system include pass."""
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

        write("plat/include/plat/base.h", '#pragma once\n#include "low/low.h"\n')
        write("plat/src/base.cpp", '#include "plat/base.h"\n')
        write("low/include/low/low.h", '#pragma once\n#include "plat/base.h"\n')
        write("low/src/low.cpp", '#include "low/low.h"\n#include "up/up.h"\n#include <vector>\n')
        write("up/include/up/up.h", '#pragma once\n#include "low/low.h"\n#include "other/other.h"\n')
        write("up/src/up.cpp", '#include "up/up.h"\n#include "missing.h"\n')
        write("other/include/other/other.h", '#pragma once\n')
        rows = [
            ("plat", 0, "common", "plat", "src/base.cpp", "plat/include;low/include", "plat/include", ""),
            ("low", 1, "cloud", "low", "src/low.cpp", "low/include;up/include", "low/include", "plat"),
            ("up", 2, "cloud", "up", "src/up.cpp", "up/include;other/include", "up/include", "low;plat"),
            ("other", 3, "dealer", "other", "", "", "other/include", ""),
        ]
        with open(os.path.join(root, "map.txt"), "w", encoding="utf-8") as f:
            for r in rows:
                cells = [str(c) for c in r]
                cells[3] = os.path.join(root, cells[3])
                for i in (5, 6):
                    cells[i] = ";".join(os.path.join(root, d) for d in cells[i].split(";") if d)
                f.write("\t".join(cells) + "\n")
        faults = check(read_map(os.path.join(root, "map.txt")), root)
        expected = [
            ("plat/include/plat/base.h:2: plat includes", "neither family"),
            ("low/src/low.cpp:2: low includes", "stands above it"),
            ("up/include/up/up.h:3: up includes", "other family"),
        ]
        for f in faults:
            print(f)
        ok = len(faults) == len(expected) and all(
            any(f.startswith(where) and reason in f for f in faults) for where, reason in expected)
        if not ok:
            print("self-test: expected just these faults: %s" % expected)
            return 1
        print("self-test: the three wrong includes were found, the right ones passed")
        return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 3:
        print(__doc__)
        return 2
    faults = check(read_map(argv[1]), argv[2])
    for f in faults:
        print(f)
    if faults:
        print("%d include(s) leave the house map" % len(faults))
        return 1
    print("every library's includes keep to the house map")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
