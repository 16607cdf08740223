#!/usr/bin/env python3
"""Holds the includes of the native side to the allowed arrows between its modules.

Usage: check_layers.py [LAYERS_FILE [SRC_DIR]] (default: src/layers.txt and src/ of this
checkout). Refuses an arrows file that names an unknown module or closes a cycle, a source file
that belongs to no module, every include of a module that its arrows do not allow, the project's
own headers in angle brackets, and toolkit headers outside the shell's gtk_* files. An include
counts as the file that the compiler reads: a quoted one is looked up beside the including file
first and then below src/ (its -iquote folder), with "." and ".." resolved. Prints one line per
refusal and, last, "modules M, files F, refused R"; exits 1 on any refusal.
"""

import os
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*("([^"]+)"|<([^>]+)>)', re.MULTILINE)
# Any file may be included, so every ending that a C or C++ tool chain reads is held to the arrows:
# those that GCC 12 or Clang 14 compile as C, C++ (the case counts: .C and .H are C++), C++ module
# units or Objective-C, and those kept for code that is only included.
SOURCE_SUFFIXES = {
    ".c", ".h", ".C", ".H", ".cc", ".CC", ".cp", ".cpp", ".CPP", ".cxx", ".CXX", ".c++", ".C++",
    ".hh", ".hp", ".hpp", ".HPP", ".hxx", ".h++", ".tcc",
    ".cppm", ".ccm", ".cxxm", ".c++m", ".ixx",
    ".m", ".mm", ".M",
    ".inc", ".inl", ".ipp", ".tpp",
}

# The toolkit of the web-view shell: GTK and the libraries its headers bring in (GDK, GdkPixbuf,
# Cairo, Pango, ATK), WebKitGTK with JavaScriptCore and libsoup, GLib, GObject and GIO. Only the
# shell's files named gtk_* include them; everything else of the shell is portable.
TOOLKIT_HEADER = re.compile(
    r"(gtk|gdk|gdk-pixbuf|cairo|pango|atk|webkit|webkit2|webkitdom|jsc|JavaScriptCore|libsoup"
    r"|glib|gobject|gmodule|gio)(/.+|\.h|-[A-Za-z0-9_-]+\.h)"
)
TOOLKIT_MODULE = "shell"
TOOLKIT_FILE_PREFIX = "gtk_"


def read_arrows(path):
    """The arrows as {module: [allowed modules]} and the refusals of the file itself."""
    arrows, problems = {}, []
    for number, raw in enumerate(path.read_text().splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        name, colon, rest = line.partition(":")
        name = name.strip()
        if not colon or not re.fullmatch(r"[a-z0-9_]+(/[a-z0-9_]+)*", name):
            problems.append(f"{path}:{number}: not \"module: allowed modules\": {raw.strip()}")
            continue
        if name in arrows:
            problems.append(f"{path}:{number}: module {name} is listed twice")
        arrows[name] = rest.split()
    for name, allowed in arrows.items():
        for other in allowed:
            if other not in arrows:
                problems.append(f"{path}: {name} may include {other}, which is no module")
    problems += [f"{path}: cycle {' -> '.join(cycle)}" for cycle in find_cycles(arrows)]
    return arrows, problems


def find_cycles(arrows):
    """One cycle per back edge met by a depth-first walk; none for a graph without cycles."""
    cycles, state, stack = [], {}, []

    def walk(name):
        state[name] = "open"
        stack.append(name)
        for other in arrows.get(name, []):
            if other not in arrows or other == name:
                continue
            if state.get(other) == "open":
                cycles.append(stack[stack.index(other):] + [other])
            elif other not in state:
                walk(other)
        stack.pop()
        state[name] = "done"

    for name in arrows:
        if name not in state:
            walk(name)
    return cycles


def module_of(path, modules):
    """The module that a path below src/ belongs to: the longest module that is its folder, or
    whose name it is with a suffix (services/download.h); None when there is none."""
    best = None
    for name in modules:
        inside = path.startswith(name + "/")
        beside = path.rsplit(".", 1)[0] == name
        if (inside or beside) and (best is None or len(name) > len(best)):
            best = name
    return best


def below(src, path):
    """PATH (absolute, or relative to the working folder) as a path below SRC with "." and ".."
    resolved; one that lies outside SRC starts with "../" and so belongs to no module."""
    return Path(os.path.relpath(os.path.normpath(path), src)).as_posix()


def quoted_target(included, folder, src):
    """The file below SRC that #include "INCLUDED" in FOLDER reads: the one beside the including
    file, else the one below SRC; when neither exists (a header that the build generates), the
    path below SRC. Existence is asked of the path as written, as the compiler opens it."""
    for start in (folder, src):
        written = os.path.join(start, included)
        if os.path.isfile(written):
            return below(src, written)
    return below(src, os.path.join(src, included))


def is_own_header(included, modules, src):
    """Whether an include names a header of the project: a file under src/, anything inside one of
    its folders, or the header of a module that has no folder (one that the build generates). A
    system header named like a module's folder (<error.h> beside src/error/) is not one."""
    first, slash, _ = included.partition("/")
    if (src / included).is_file() or (slash and (src / first).is_dir()):
        return True
    owner = module_of(included, modules)
    return owner is not None and not (src / owner).is_dir()


def check(layers, src):
    arrows, refusals = read_arrows(layers)
    src = Path(os.path.abspath(src))
    files = sorted(p for p in src.rglob("*") if p.is_file() and p.suffix in SOURCE_SUFFIXES)
    for file in files:
        relative = file.relative_to(src).as_posix()
        owner = module_of(relative, arrows)
        if owner is None:
            refusals.append(f"src/{relative}: belongs to no module of {layers.name}")
            continue
        allowed = set(arrows[owner]) | {owner}
        toolkit_file = owner == TOOLKIT_MODULE and file.name.startswith(TOOLKIT_FILE_PREFIX)
        for _, quoted, angled in INCLUDE.findall(file.read_text(errors="replace")):
            shown = f'"{quoted}"' if quoted else f"<{angled}>"
            if quoted:
                included = quoted_target(quoted, file.parent, src)
            else:
                # Resolved as if src/ were searched for angle brackets, which the build keeps it
                # from being, so that no spelling hides one of the project's own headers.
                included = below(src, src / angled)
                if TOOLKIT_HEADER.fullmatch(included) and not toolkit_file:
                    refusals.append(f"src/{relative}: includes {shown}: toolkit headers belong in "
                                    f"the shell's {TOOLKIT_FILE_PREFIX}* files")
                if not is_own_header(included, arrows, src):
                    continue
                refusals.append(f"src/{relative}: includes {shown}: the project's own headers are "
                                "included in quotes")
            target = module_of(included, arrows)
            if target is None:
                refusals.append(f"src/{relative}: includes {shown}, of no module")
            elif target not in allowed:
                refusals.append(f"src/{relative}: includes {shown}: {owner} may not include {target}")
    for refusal in refusals:
        print(refusal)
    print(f"modules {len(arrows)}, files {len(files)}, refused {len(refusals)}")
    return 1 if refusals else 0


def main(argv):
    root = Path(__file__).resolve().parent.parent
    layers = Path(argv[1]) if len(argv) > 1 else root / "src" / "layers.txt"
    src = Path(argv[2]) if len(argv) > 2 else layers.parent
    return check(layers, src)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
