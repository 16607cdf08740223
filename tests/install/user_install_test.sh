#!/bin/bash
# The README's run and uninstall commands for a user whose home folder name needs quoting in a
# desktop entry, with no display: the installed layout in ~/.local, its validators, the
# registration for theme links, the screenshot of the installed application, a failed start that
# the run command reports, and an uninstall that leaves none of the installed files and no
# association with them, and no folder that the install made. Prints "passed failed" as its last
# line.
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

# An association of the user's own, which the uninstall must keep.
mimeapps="$home/.config/mimeapps.list"
mkdir -p "$home/.config"
printf '[Default Applications]\nx-scheme-handler/mailto=mail-client.desktop\n' >"$mimeapps"
# Folders of the user's own where the install puts files, one empty and one not: both stay.
mkdir -p "$prefix/bin" "$prefix/share/man/man1"
echo '.TH OTHER 1' >"$prefix/share/man/man1/other.1"
folders() { find "$prefix" -type d | LC_ALL=C sort; }
folders_before=$(folders)

# A start that fails first (the application cannot open its display): the run command must say
# so, not save a black screenshot.
out=$(as_user env GDK_BACKEND=wayland bash "$root/scripts/run.sh" 2>&1)
status=$?
check "run.sh ends non-zero when the application cannot start (status $status)" test "$status" -ne 0
check "run.sh prints the application's own error: $out" \
  grep -qF "error while running Kestro Theme: cannot open display" <<<"$out"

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
default_handler() { as_user gio mime x-scheme-handler/veruriruraz 2>&1 | head -n 1; }
handled_by_entry() { [[ "$(default_handler)" == *": $identifier.desktop" ]]; }
check "the entry is the default handler of theme links: $(default_handler)" handled_by_entry
check "the screenshot of the installed application" test -s "$shot"

installed="$tmp/installed.txt"
cp "$prefix/share/$identifier/install_manifest.txt" "$installed"
# The web view's own data stays on purpose; without it, the folders are the user's alone again.
rm -rf "$prefix/share/kestro-theme"
check "uninstall.sh succeeds" as_user bash "$root/scripts/uninstall.sh"
made=$(comm -13 <(echo "$folders_before") <(folders))
check "no folder that the install made is left: $made" test -z "$made"
gone=$(comm -23 <(echo "$folders_before") <(folders))
check "the user's own folders stay: $gone gone" test -z "$gone"
check "with the user's own file" test -f "$prefix/share/man/man1/other.1"
left=$(while IFS= read -r file || [[ -n "$file" ]]; do [[ -e "$file" ]] && echo "$file"; done <"$installed")
check "no installed file is left: $left" test -z "$left"
check "the resource directory is gone" test ! -e "$prefix/share/$identifier"
check "the user's own association stays" \
  grep -qxF "x-scheme-handler/mailto=mail-client.desktop" "$mimeapps"
check "no association or MIME cache names the removed entry" \
  test -z "$(grep -rlF "$identifier.desktop" "$mimeapps" "$prefix/share/applications" 2>/dev/null)"
check "nothing is left in the applications folder: $(ls -A "$prefix/share/applications" 2>&1)" \
  test -z "$(ls -A "$prefix/share/applications" 2>/dev/null)"

report
