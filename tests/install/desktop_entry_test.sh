#!/bin/bash
# The desktop entry's Exec key for executables in folders whose names need quoting: each entry
# passes desktop-file-validate, and GLib's launcher starts exactly that executable with the theme
# link as its one argument. Prints "passed failed" as its last line.
set -uo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# write_entry DIR: the desktop entry for DIR/kestro-theme, written to DIR.desktop.
write_entry() {
  cmake -DTEMPLATE="$root/config/kestro-theme.desktop.in" -DOUTPUT="$1.desktop" \
    -DEXECUTABLE="$1/kestro-theme" -DIDENTIFIER=site.example.entry \
    -P "$root/cmake/desktop_entry.cmake"
}

# launched_with DIR: GLib's launcher, given the entry and the link, ran DIR/kestro-theme LINK.
launched_with() {
  local dir=$1 expected
  rm -f "$tmp/argv"
  gio launch "$dir.desktop" "$link" >/dev/null 2>&1 || return 1
  for _ in $(seq 50); do [[ -s "$tmp/argv" ]] && break; sleep 0.1; done
  expected=$(printf '%s\n' "$dir/kestro-theme" "$link")
  [[ "$(cat "$tmp/argv" 2>/dev/null)" == "$expected" ]]
}

exec_line() { grep '^Exec=' "$1.desktop"; }

# Folder names with each kind of character that the Exec key's rules treat specially.
# shellcheck disable=SC2016 # the names are literal
names=(plain 'with space' 'double"quote' 'dollar$HOME' 'back`tick`' 'back\slash' "single'quote"
       'semi;colon' 'hash#(paren)&more' 'tilde~star*' 'ünïcode' '100%' '50% "off"$x')
for name in "${names[@]}"; do
  dir="$tmp/$name"
  mkdir -p "$dir"
  # shellcheck disable=SC2016 # expanded by the fake executable
  printf '#!/bin/sh\nprintf "%%s\\n" "$0" "$@" >"%s/argv"\n' "$tmp" >"$dir/kestro-theme"
  chmod +x "$dir/kestro-theme"
  if ! write_entry "$dir" >/dev/null 2>&1; then
    check "[$name] the entry is written" false
    continue
  fi
  check "[$name] desktop-file-validate" desktop-file-validate "$dir.desktop"
  check "[$name] launches the executable with the link: $(exec_line "$dir")" launched_with "$dir"
done

# A path without reserved characters stays bare: xdg-open's generic mode reads the program as
# the key's first word and does not remove quotes.
check "a plain path is not quoted" [ "$(exec_line "$tmp/plain")" == "Exec=$tmp/plain/kestro-theme %u" ]

# No desktop entry can name a path with a line break.
refused() { ! write_entry "$1" >/dev/null 2>&1; }
check "a line break in the path is refused" refused "$tmp/line
break"
check "nothing is written for it" [ ! -e "$tmp/line
break.desktop" ]

report
