#!/bin/bash
# The README's run and uninstall commands for a user whose home folder name needs quoting in a
# desktop entry, with no display: the installed layout in ~/.local, its validators, the
# registration for theme links, the screenshot of the installed application, and an uninstall
# that leaves none of the installed files. Prints "passed failed" as its last line.
set -uo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
home="$tmp/home dir"
prefix="$home/.local"
mkdir -p "$home"
shot="$root/build/screenshot.png"
rm -f "$shot"

as_user() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_DATA_DIRS \
    HOME="$home" "$@"
}

check "run.sh succeeds" as_user bash "$root/scripts/run.sh"
check "the executable is installed" test -x "$prefix/bin/kestro-theme"
check "the shipped engine is in the resource directory" \
  test -f "$prefix/share/$identifier/resources/nimbrel-skin/macos/VERSION"
for size in 32x32 128x128 256x256; do
  check "the $size icon" test -f "$prefix/share/icons/hicolor/$size/apps/$identifier.png"
done
valid_entries "$prefix"
check "the entry starts the installed executable" \
  grep -qxF "Exec=\"$prefix/bin/kestro-theme\" %u" "$prefix/share/applications/$identifier.desktop"
# GLib's view, as browsers ask it (xdg-mime's generic mode cannot search a home with a space).
check "the entry is the default handler of theme links" \
  as_user gio mime x-scheme-handler/veruriruraz | grep -qF ": $identifier.desktop"
check "the screenshot of the installed application" test -s "$shot"

installed="$tmp/installed.txt"
cp "$prefix/share/$identifier/install_manifest.txt" "$installed"
check "uninstall.sh succeeds" as_user bash "$root/scripts/uninstall.sh"
left=$(while IFS= read -r file || [[ -n "$file" ]]; do [[ -e "$file" ]] && echo "$file"; done <"$installed")
check "no installed file is left: $left" test -z "$left"
check "the resource directory is gone" test ! -e "$prefix/share/$identifier"

report
