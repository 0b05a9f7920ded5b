#!/usr/bin/env python3
"""The layers, read from the build's own link graph.

Every quoted #include of every C++ file is checked:
  - it is written from the source root ("ui/screen.hpp"), never beside the
    including file or through "..";
  - the header belongs to the including file's target or to a target it
    links, as CMake reports the targets (the file API) and their links
    (--graphviz) in a scratch configure of the tree;
  - a terminal backend's inside (ui/ncurses/, ui/win32/: every folder below
    ui/) is included from its own folder only, but for its *_terminal.hpp;
    the black-box tests (tests/, fuzz/, bench/) may look inside.
A header of a folder that has no target in this build (the other system's
backend) is left to that system's build.

Usage: layers_test.py SOURCE_DIR CMAKE [CMAKE_ARGUMENT...]
"""

import json
import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".cpp", ".hpp")
BLACK_BOX = ("tests", "fuzz", "bench")


def configure(source, cmake, arguments, scratch):
    """Configures the tree in scratch; returns (targets, links).

    targets: name -> {"folder": str, "type": str, "files": [relative path]}
    links: name -> [(linked name, kind)], kind "public", "private" or "interface"
    """
    query = os.path.join(scratch, ".cmake", "api", "v1", "query")
    os.makedirs(query)
    open(os.path.join(query, "codemodel-v2"), "w").close()
    graph = os.path.join(scratch, "links.dot")
    run = subprocess.run([cmake, "-S", source, "-B", scratch, "--graphviz=" + graph, "-DZMENU_TESTS=ON"]
                         + arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        sys.exit("FAIL: the scratch configure failed:\n" + run.stdout)
    reply = os.path.join(scratch, ".cmake", "api", "v1", "reply")
    index = max(f for f in os.listdir(reply) if f.startswith("index-"))
    with open(os.path.join(reply, index)) as f:
        codemodel = json.load(f)["reply"]["codemodel-v2"]["jsonFile"]
    with open(os.path.join(reply, codemodel)) as f:
        configuration = json.load(f)["configurations"][0]
    targets = {}
    for entry in configuration["targets"]:
        with open(os.path.join(reply, entry["jsonFile"])) as f:
            target = json.load(f)
        files = []
        for item in target.get("sources", []):
            path = item["path"]
            if os.path.isabs(path):
                path = os.path.relpath(path, source)
            if not path.startswith(".."):
                files.append(path)
        folder = target["paths"]["source"]
        targets[target["name"]] = {"folder": "" if folder == "." else folder, "type": target["type"], "files": files}

    labels = {}
    links = defaultdict(list)
    styles = {None: "public", "dashed": "interface", "dotted": "private"}
    with open(graph) as f:
        for line in f:
            node = re.match(r'\s*"(node\d+)" \[ label = "([^"]*)"', line)
            if node:
                labels[node.group(1)] = node.group(2)
                continue
            edge = re.match(r'\s*"(node\d+)" -> "(node\d+)"(?: \[ style = (\w+) \])?', line)
            if edge:
                links[labels[edge.group(1)]].append((labels[edge.group(2)], styles[edge.group(3)]))
    return targets, links


def reachable(name, kind, links):
    """The targets whose headers a target's files may include: itself, what it
    links, and what those pass on (their public and interface links). An
    interface library's files are compiled by its users, so its own interface
    links count as its links."""
    seen = {name}
    todo = [linked for linked, how in links.get(name, []) if kind == "INTERFACE_LIBRARY" or how != "interface"]
    while todo:
        current = todo.pop()
        if current in seen:
            continue
        seen.add(current)
        todo.extend(linked for linked, how in links.get(current, []) if how != "private")
    return seen


def another_tree(folder):
    """A build directory, or a project of its own (a test's fixture)."""
    if os.path.basename(folder).startswith((".", "build")) or os.path.exists(os.path.join(folder, "CMakeCache.txt")):
        return True
    try:
        with open(os.path.join(folder, "CMakeLists.txt")) as f:
            return re.search(r"^\s*project\(", f.read(), re.MULTILINE) is not None
    except FileNotFoundError:
        return False


def tree_files(source):
    """Every C++ file of the tree, relative to it, other trees left out."""
    for folder, subfolders, files in os.walk(source):
        subfolders[:] = sorted(d for d in subfolders if not another_tree(os.path.join(folder, d)))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), source)


def backend_of(path):
    """The backend folder (ui/NAME) that holds a path, or None."""
    parts = path.split("/")
    return "/".join(parts[:2]) if len(parts) > 2 and parts[0] == "ui" else None


def check(source, targets, links):
    """Returns one line per forbidden include."""
    owners = defaultdict(set)  # file -> the targets it is a file of
    folder_targets = defaultdict(set)
    for name, target in targets.items():
        folder_targets[target["folder"]].add(name)
        for path in target["files"]:
            # A fuzzer compiles other folders' sources: it does not own them.
            if not target["folder"] or path.startswith(target["folder"] + "/"):
                owners[path].add(name)
    sees = {name: reachable(name, target["type"], links) for name, target in targets.items()}

    faults = []
    for path in tree_files(source):
        folder = os.path.dirname(path)
        mine = owners.get(path, set())
        # A source of the other system's build: one of its folder's targets is to see the header.
        guessed = folder_targets.get(folder, set()) if not mine and path.endswith(".cpp") else set()
        with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for number, text in enumerate(lines, 1):
            match = INCLUDE.match(text)
            if not match:
                continue
            header = match.group(1)
            where = f'{path}:{number}: #include "{header}"'
            if "/../" in f"/{header}/" or "/./" in f"/{header}/":
                faults.append(f"{where}: not written from the source root (a path through . or ..)")
                continue
            if not os.path.isfile(os.path.join(source, header)):
                beside = os.path.normpath(os.path.join(folder, header))
                if os.path.isfile(os.path.join(source, beside)):
                    faults.append(f"{where}: not written from the source root (the header is {beside})")
                else:
                    faults.append(f"{where}: no such header in the source tree")
                continue
            backend = backend_of(header)
            if (backend and not header.endswith("_terminal.hpp") and backend_of(path) != backend
                    and path.split("/")[0] not in BLACK_BOX):
                faults.append(f"{where}: {backend}/ is a terminal backend's inside, included from {backend}/ only"
                              f" (outside it, only its *_terminal.hpp)")
                continue
            holders = owners.get(header)
            if not holders:
                if folder_targets.get(os.path.dirname(header)):
                    faults.append(f"{where}: the header is a file of no target")
                continue
            blind = [target for target in sorted(mine) if not holders & sees[target]]
            if guessed and not any(holders & sees[target] for target in guessed):
                blind = sorted(guessed)
            for target in blind:
                faults.append(f"{where}: {target} ({targets[target]['folder'] or '.'}/) links no target that holds it"
                              f" ({', '.join(sorted(holders))})")
    return faults


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    source = os.path.realpath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="zmenu-layers-") as scratch:
        targets, links = configure(source, sys.argv[2], sys.argv[3:], os.path.join(scratch, "build"))
    if not any(target["files"] for target in targets.values()):
        sys.exit("FAIL: CMake reported no target with files")
    faults = check(source, targets, links)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"every include keeps to the link graph of {len(targets)} targets")
    return 0


if __name__ == "__main__":
    sys.exit(main())
