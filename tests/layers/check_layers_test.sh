#!/bin/bash
# Tests of the layer check (scripts/check_layers.py) on small fixture trees: each case writes an
# arrows file and a few sources, runs the check and compares its exit status and what it prints.
# Prints "passed failed" as its last line.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../support/checks.sh
source "$root/tests/support/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The arrows of every case but those that bring their own: a module below another, a subfolder
# that is a module of its own, with its header beside the folder, a module whose one header the
# build generates, and the shell, whose gtk_* files alone may include the toolkit.
arrows='base:
top: base gen
top/part: base
gen:
shell: base
'

# fixture ARROWS FILE=INCLUDES...: a fresh tree; each FILE (below src/) includes the
# comma-separated headers after its "=", in quotes or, written <so>, in angle brackets.
fixture() {
  rm -rf "$work/src"
  mkdir -p "$work/src"
  printf '%s' "$1" >"$work/src/layers.txt"
  shift
  local spec file includes header
  for spec in "$@"; do
    file=${spec%%=*}
    includes=${spec#*=}
    mkdir -p "$(dirname "$work/src/$file")"
    : >"$work/src/$file"
    IFS=, read -ra headers <<<"$includes"
    for header in "${headers[@]}"; do
      if [[ $header == \<* ]]; then
        printf '#include %s\n' "$header" >>"$work/src/$file"
      else
        printf '#include "%s"\n' "$header" >>"$work/src/$file"
      fi
    done
  done
}

# expect WHAT STATUS TEXT: runs the check on the fixture; passes when it ends with STATUS and its
# output holds the line TEXT.
expect() {
  local what=$1 want_status=$2 want_text=$3 out status
  out=$(python3 "$root/scripts/check_layers.py" "$work/src/layers.txt" "$work/src")
  status=$?
  check "$what: exit status $status, expected $want_status" test "$status" -eq "$want_status"
  check "$what: no line \"$want_text\" in: $out" grep -qxF -- "$want_text" <<<"$out"
}

# Outside headers in angle brackets pass, a system header named like a module's folder
# (<base.h>, as <error.h> is beside src/error/) included; so do the toolkit's in the shell's gtk_*
# files.
fixture "$arrows" "base/a.h=<string>,<base.h>" "top/b.cpp=top/b.h,base/a.h,gen.h" "top/b.h=" \
  "top/part.h=base/a.h" "top/part/c.cpp=top/part.h" \
  "shell/gtk_view.cpp=<gtk/gtk.h>,<webkit2/webkit2.h>,<glib-object.h>,base/a.h"
expect "includes along the arrows pass" 0 "modules 5, files 6, refused 0"

fixture "$arrows" "base/a.h=" "base/a.cpp=base/a.h,top/b.h" "top/b.h="
expect "a lower module that includes a higher one is refused" 1 \
  'src/base/a.cpp: includes "top/b.h": base may not include top'

fixture "$arrows" "top/part/c.cpp=top/b.h" "top/b.h="
expect "a subfolder module is not the folder that holds it" 1 \
  'src/top/part/c.cpp: includes "top/b.h": top/part may not include top'

fixture "$arrows" "base/a.h=" "else/x.cpp=base/a.h"
expect "a file of no module is refused" 1 "src/else/x.cpp: belongs to no module of layers.txt"

fixture "$arrows" "base/a.cpp=else/x.h"
expect "a header of no module is refused" 1 'src/base/a.cpp: includes "else/x.h", of no module'

# An include is held to the arrows by the file that the compiler reads: a quoted path is looked
# up beside the including file first and then below src/, its "." and ".." resolved, also when it
# leaves src/ on the way or is written absolute. Each row: the including file and its one include,
# then the refusal.
while IFS='|' read -r spec want; do
  fixture "$arrows" "base/a.h=" "top/b.h=" "top/part/c.h=" "$spec"
  expect "$spec is refused" 1 "$want"
done <<ROWS
base/x.cpp=base/../top/b.h|src/base/x.cpp: includes "base/../top/b.h": base may not include top
base/x.cpp=./top/b.h|src/base/x.cpp: includes "./top/b.h": base may not include top
base/x.cpp=../top/b.h|src/base/x.cpp: includes "../top/b.h": base may not include top
top/x.cpp=part/c.h|src/top/x.cpp: includes "part/c.h": top may not include top/part
base/x.cpp=../../src/top/b.h|src/base/x.cpp: includes "../../src/top/b.h": base may not include top
base/x.cpp=$work/src/top/b.h|src/base/x.cpp: includes "$work/src/top/b.h": base may not include top
base/x.cpp=../../top/b.h|src/base/x.cpp: includes "../../top/b.h", of no module
shell/gtk_x.cpp=<gtk/../top/b.h>|src/shell/gtk_x.cpp: includes <gtk/../top/b.h>: the project's own headers are included in quotes
ROWS

# The file beside the including one answers first, even where src/ holds one of the same path.
fixture "$arrows" "base/a.h=" "base/top/b.h=" "top/b.h=" "top/x.cpp=b.h" \
  "top/part/x.cpp=../../base/a.h" "base/x.cpp=top/b.h"
expect "includes found beside the including file pass along the arrows" 0 \
  "modules 5, files 6, refused 0"

# Every file that a C or C++ compiler reads, whatever its ending: the endings that GCC and Clang
# compile as C, C++ or Objective-C, and those kept for included code.
for suffix in .c .h .C .H .cc .CC .cp .cpp .CPP .cxx .CXX .c++ .C++ .hh .hp .hpp .HPP .hxx .h++ \
  .tcc .cppm .ccm .cxxm .c++m .ixx .m .mm .M .inc .inl .ipp .tpp; do
  fixture "$arrows" "top/b.h=" "base/a$suffix=top/b.h" "stray$suffix="
  expect "a $suffix file is held to the arrows" 1 \
    "src/base/a$suffix: includes \"top/b.h\": base may not include top"
  expect "a $suffix file of no module is refused" 1 \
    "src/stray$suffix: belongs to no module of layers.txt"
done

# The project's own headers in angle brackets: the build would find them too, so the check must
# not let them pass, whether the arrows allow the module or not.
fixture "$arrows" "base/a.h=" "top/b.cpp=<base/a.h>"
expect "an allowed module's header in angle brackets is refused" 1 \
  'src/top/b.cpp: includes <base/a.h>: the project'"'"'s own headers are included in quotes'
fixture "$arrows" "base/a.cpp=<top/b.h>" "top/b.h="
expect "a higher module's header in angle brackets is refused" 1 \
  'src/base/a.cpp: includes <top/b.h>: base may not include top'
fixture "$arrows" "base/a.cpp=<top/part.h>" "top/part.h="
expect "a header beside its module's folder in angle brackets is refused" 1 \
  'src/base/a.cpp: includes <top/part.h>: the project'"'"'s own headers are included in quotes'
fixture "$arrows" "top/b.cpp=<gen.h>"
expect "a generated module header in angle brackets is refused" 1 \
  'src/top/b.cpp: includes <gen.h>: the project'"'"'s own headers are included in quotes'
fixture "$arrows" "base/a.cpp=<top/none.h>"
expect "an angle include into a module's folder is refused, found or not" 1 \
  'src/base/a.cpp: includes <top/none.h>: the project'"'"'s own headers are included in quotes'

# Toolkit headers (GTK and what it stands on, WebKit, GLib, GIO) only in the shell's gtk_* files:
# not in its portable files, not in a gtk_* file of another module.
for header in gtk/gtk.h gdk/gdk.h gdk-pixbuf/gdk-pixbuf.h webkit2/webkit2.h jsc/jsc.h \
  JavaScriptCore/JavaScript.h libsoup/soup.h glib.h glib-object.h glib/gstdio.h gobject/gobject.h \
  gio/gio.h cairo.h pango/pango.h atk/atk.h; do
  fixture "$arrows" "shell/links.cpp=<$header>"
  expect "<$header> in a portable shell file is refused" 1 \
    "src/shell/links.cpp: includes <$header>: toolkit headers belong in the shell's gtk_* files"
done
fixture "$arrows" "top/gtk_b.cpp=<gtk/gtk.h>"
expect "a toolkit header in another module's gtk_* file is refused" 1 \
  "src/top/gtk_b.cpp: includes <gtk/gtk.h>: toolkit headers belong in the shell's gtk_* files"

fixture 'base: top
top: middle
middle: base
' "base/a.h="
expect "an arrows file with a cycle is refused" 1 \
  "$work/src/layers.txt: cycle base -> top -> middle -> base"

fixture 'base: nowhere
' "base/a.h="
expect "an arrow to no module is refused" 1 \
  "$work/src/layers.txt: base may include nowhere, which is no module"

report
