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

# The arrows of every case but those that bring their own: a module below another, and a
# subfolder that is a module of its own, with its header beside the folder.
arrows='base:
top: base
top/part: base
'

# fixture ARROWS FILE=INCLUDES...: a fresh tree; each FILE (below src/) includes the
# comma-separated headers after its "=".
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
      printf '#include "%s"\n' "$header" >>"$work/src/$file"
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

fixture "$arrows" "base/a.h=" "top/b.cpp=top/b.h,base/a.h" "top/b.h=" "top/part.h=base/a.h" \
  "top/part/c.cpp=top/part.h"
expect "includes along the arrows pass" 0 "modules 3, files 5, refused 0"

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
