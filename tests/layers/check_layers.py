#!/usr/bin/env python3
"""Checks that each layer of src/ and tools/ includes only itself and the layers below it, and
that only the GTK part of the shell includes GTK, GLib, WebKit or Xlib headers.

Usage: check_layers.py <checkout> | --self-test. Prints one line per offending include and exits
1, or exits 0. --self-test checks the checker on a small tree with one fault of each kind.
"""
import pathlib
import re
import sys

# Each layer and what it may include besides itself, lowest first (README, "Architecture").
LAYERS = {
    "src/base": set(),
    "src/runtime": {"base"},
    "src/access": {"base"},
    "src/context": {"base", "access"},
    "src/settings_reader": {"base", "access", "context"},
    "src/shell/core": {"base", "runtime", "access", "context"},
    "src/shell/gtk": {"base", "runtime", "access", "context", "shell/core"},
    "src": {"base", "runtime", "access", "context", "shell/core", "shell/gtk"},  # main.cpp
    "tools": {"base"},
}
# The folder that each layer's headers are included by.
INCLUDE_NAME = {path: path.removeprefix("src/") for path in LAYERS}

PLATFORM_HEADER = re.compile(r"(gtk|gdk|glib|gio|gobject|webkit2|jsc|libsoup|X11)[/.-]")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = {".c", ".cpp", ".h", ".hpp"}


def layer_of(relative: str) -> str | None:
    """The deepest layer folder that holds the file; "src" holds only the files right in it."""
    folder = str(pathlib.PurePosixPath(relative).parent)
    direct = folder
    while folder not in LAYERS:
        if folder in (".", ""):
            return None
        folder = str(pathlib.PurePosixPath(folder).parent)
    return None if folder == "src" and direct != "src" else folder


def included_layer(name: str, root: pathlib.Path) -> str | None:
    """The layer whose folder an include names, by the longest match ("shell/core/x.hpp"). The
    generators' headers are named alone ("perfect_hash_builder.hpp"): tools/ is their folder."""
    if "/" not in name and (root / "tools" / name).is_file():
        return "tools"
    best = None
    for path, prefix in INCLUDE_NAME.items():
        if prefix != "src" and name.startswith(prefix + "/"):
            if best is None or len(prefix) > len(INCLUDE_NAME[best]):
                best = path
    return best


def check(root: pathlib.Path) -> list[str]:
    faults = []
    files = [p for top in ("src", "tools") for p in (root / top).rglob("*")
             if p.suffix in SOURCE_SUFFIXES]
    for path in sorted(files):
        relative = path.relative_to(root).as_posix()
        layer = layer_of(relative)
        if layer is None:
            faults.append(f"{relative}: in no layer; add its folder to the table")
            continue
        own = INCLUDE_NAME[layer]
        allowed = LAYERS[layer]
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, name = match.groups()
            where = f"{relative}:{number}: {line.strip()}"
            if kind == "<":
                if PLATFORM_HEADER.match(name) and layer != "src/shell/gtk":
                    faults.append(f"{where}: only src/shell/gtk includes GTK, GLib or WebKit")
                continue
            target = included_layer(name, root)
            if target is None:
                faults.append(f"{where}: the include does not name a layer's folder")
            elif INCLUDE_NAME[target] != own and INCLUDE_NAME[target] not in allowed:
                faults.append(f"{where}: {own} may not include {INCLUDE_NAME[target]}")
    return faults


def self_test() -> int:
    import tempfile
    tree = {
        "src/base/a.hpp": '#include "base/b.hpp"\n#include <string>\n',
        "src/base/b.hpp": '#include "context/app.hpp"\n',
        "src/runtime/r.cpp": '#include "base/a.hpp"\n#include "access/p.hpp"\n',
        "src/context/app.hpp": '#include "access/p.hpp"\n#include "shell/core/d.hpp"\n',
        "src/shell/core/d.hpp": '#include "context/app.hpp"\n#include <glib.h>\n',
        "src/shell/gtk/w.cpp": '#include "shell/core/d.hpp"\n#include <gtk/gtk.h>\n',
        "src/shell/gtk/x.cpp": '#include "d.hpp"\n',
        "src/main.cpp": '#include "shell/gtk/w.hpp"\n',
        "src/extra/e.cpp": "",
        "src/access/p.hpp": '#include "t.hpp"\n',
        "tools/t.hpp": "",
        "tools/t.cpp": '#include "t.hpp"\n#include "runtime/r.hpp"\n',
    }
    expected = [
        'src/base/b.hpp:1: #include "context/app.hpp": base may not include context',
        "src/context/app.hpp:2: #include \"shell/core/d.hpp\": context may not include shell/core",
        "src/extra/e.cpp: in no layer; add its folder to the table",
        'src/access/p.hpp:1: #include "t.hpp": access may not include tools',
        'src/runtime/r.cpp:2: #include "access/p.hpp": runtime may not include access',
        "src/shell/core/d.hpp:2: #include <glib.h>: only src/shell/gtk includes GTK, GLib or WebKit",
        'src/shell/gtk/x.cpp:1: #include "d.hpp": the include does not name a layer\'s folder',
        'tools/t.cpp:2: #include "runtime/r.hpp": tools may not include runtime',
    ]
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in tree.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding="utf-8")
        found = check(root)
    if sorted(found) != sorted(expected):
        print("found:", *found, "expected:", *expected, sep="\n  ")
        return 1
    return 0


def main() -> int:
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    faults = check(pathlib.Path(sys.argv[1]))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
