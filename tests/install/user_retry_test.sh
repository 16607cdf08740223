#!/bin/bash
# The README's run and uninstall commands when something stands in their way, with no display: an
# association list that cannot be written, an installed path that cannot be removed (also where
# the list names the entry by the user's own hand), an install without a record of its
# registration. A run whose registration is in place needs no write; an uninstall that cannot
# finish names what stays, keeps what a second one needs and ends with status 1, and the second
# one, once the cause is gone, leaves nothing of the install and gives the user's list back byte
# for byte. Run as root (it mounts folders read-only in mount namespaces
# of their own). Prints "passed failed" as its last line.
set -uo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Each case has a home of its own; HOME is the only setting that the commands see.
home=
prefix=
as_user=()
# read_only FOLDER COMMAND...: COMMAND while FOLDER cannot be written (a read-only bind mount of it
# in a mount namespace of its own).
read_only() {
  local folder=$1
  shift
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --mount --propagation private sh -c 'mount --bind -o ro "$1" "$1" && shift && exec "$@"' \
    sh "$folder" "$@"
}
# uninstall: runs the uninstall command; sets out and status. The web view's own data stays on
# purpose; without it, the folders are the user's alone again.
uninstall() {
  rm -rf "$prefix/share/kestro-theme" "$home/.cache"
  out=$("${as_user[@]}" bash "$root/scripts/uninstall.sh" 2>&1)
  status=$?
}
handler() { "${as_user[@]}" LC_ALL=C gio mime x-scheme-handler/veruriruraz 2>&1 | head -n 1; }
is_not_handler() { [[ "$(handler)" != *"$identifier"* ]]; }
folders() { find "$home" -type d | LC_ALL=C sort; }

# new_home NAME: a home whose association list names an earlier handler; its folders and list are
# kept, to compare with.
new_home() {
  home="$tmp/$1"
  prefix="$home/.local"
  as_user=(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_DATA_DIRS
    -u XDG_CONFIG_DIRS -u XDG_CURRENT_DESKTOP HOME="$home")
  mkdir -p "$home/.config"
  printf '[Default Applications]\nx-scheme-handler/veruriruraz=other-theme-tool.desktop\n' \
    >"$home/.config/mimeapps.list"
  cp "$home/.config/mimeapps.list" "$tmp/list.before"
  folders >"$tmp/folders.before"
}
# nothing_left WHAT: no installed file, no folder that the install made, and the list as it was.
nothing_left() {
  check "[$1] no folder that the install made is left: $(comm -13 "$tmp/folders.before" <(folders))" \
    cmp -s "$tmp/folders.before" <(folders)
  check "[$1] the list is back as it was" cmp "$tmp/list.before" "$home/.config/mimeapps.list"
}

# An association list that cannot be written: a second run finds its registration in place and
# writes nothing; the uninstall undoes all else and keeps the record of the earlier handler, and
# a second uninstall, once the list can be written, puts that handler back.
new_home "read-only list"
check "[read-only list] run.sh succeeds" "${as_user[@]}" bash "$root/scripts/run.sh"
cp "$home/.config/mimeapps.list" "$tmp/list.registered"
check "[read-only list] a second run succeeds without writing the list" \
  read_only "$home/.config" "${as_user[@]}" bash "$root/scripts/run.sh"
out=$(read_only "$home/.config" "${as_user[@]}" bash "$root/scripts/uninstall.sh" 2>&1)
status=$?
check "[read-only list] uninstall.sh ends with status 1 (status $status)" test "$status" -eq 1
check "[read-only list] it names the list: $out" grep -qF "cannot write $home/.config/mimeapps.list" <<<"$out"
check "[read-only list] the list is as the run left it" cmp "$tmp/list.registered" "$home/.config/mimeapps.list"
check "[read-only list] the install list stays" test -f "$prefix/share/$identifier/install_manifest.txt"
check "[read-only list] the record of the earlier handler stays" \
  grep -qxF x-scheme-handler/veruriruraz=other-theme-tool.desktop \
  "$prefix/share/$identifier/registration/association/earlier"
check "[read-only list] the program is gone" test ! -e "$prefix/bin/kestro-theme"
uninstall
check "[read-only list] a second uninstall.sh succeeds: $out" test "$status" -eq 0
nothing_left "read-only list"

# An installed path that cannot be removed (a folder stands at the manual page): the uninstall
# removes all else, names it and ends with status 1; once it is gone, a second uninstall finishes.
new_home "folder at an installed file"
check "[folder] run.sh succeeds" "${as_user[@]}" bash "$root/scripts/run.sh"
page="$prefix/share/man/man1/kestro-theme.1.gz"
check "[folder] the manual page is installed" test -f "$page"
rm -f "$page"
mkdir "$page"
: >"$page/kept"
uninstall
check "[folder] uninstall.sh ends with status 1 (status $status)" test "$status" -eq 1
check "[folder] it names the path: $out" grep -qF "$page" <<<"$out"
check "[folder] the folder stays" test -f "$page/kept"
check "[folder] the program is gone" test ! -e "$prefix/bin/kestro-theme"
check "[folder] the entry is gone" test ! -e "$prefix/share/applications/$identifier.desktop"
check "[folder] the resources are gone" test ! -e "$prefix/share/$identifier/resources"
check "[folder] the list is back as it was" cmp "$tmp/list.before" "$home/.config/mimeapps.list"
check "[folder] the install list stays" test -f "$prefix/share/$identifier/install_manifest.txt"
rm -r "$page"
uninstall
check "[folder] a second uninstall.sh succeeds: $out" test "$status" -eq 0
nothing_left "folder"

# A list that names the entry by the user's own hand before any run, and an uninstall that cannot
# finish (a folder stands at the manual page): neither a second uninstall that still cannot, nor
# a run and an uninstall once the cause is gone, take the user's line for the run's.
new_home "own line"
printf '[Default Applications]\nx-scheme-handler/veruriruraz=%s.desktop\n' "$identifier" \
  >"$home/.config/mimeapps.list"
cp "$home/.config/mimeapps.list" "$tmp/list.before"
check "[own line] run.sh succeeds" "${as_user[@]}" bash "$root/scripts/run.sh"
page="$prefix/share/man/man1/kestro-theme.1.gz"
rm -f "$page"
mkdir "$page"
for attempt in first second; do
  uninstall
  check "[own line] the $attempt uninstall.sh ends with status 1 (status $status)" test "$status" -eq 1
  check "[own line] the user's line stays after the $attempt" \
    cmp "$tmp/list.before" "$home/.config/mimeapps.list"
done
rmdir "$page"
check "[own line] run.sh then succeeds" "${as_user[@]}" bash "$root/scripts/run.sh"
uninstall
check "[own line] and uninstall.sh: $out" test "$status" -eq 0
nothing_left "own line"

# An install without a record of its registration (made by a run that kept only the list of the
# installed files), with or without the MIME cache that its registration made: the uninstall
# makes no cache where there is none, removes one that names nothing once refreshed, and so
# leaves none behind, nor the applications folder that the install made.
for cache in kept removed; do
  new_home "no record, cache $cache"
  rm "$home/.config/mimeapps.list"
  check "[no record, cache $cache] run.sh succeeds" "${as_user[@]}" bash "$root/scripts/run.sh"
  apps="$prefix/share/applications"
  rm -r "$prefix/share/$identifier/registration" "$prefix/share/$identifier/install_format"
  if [[ "$cache" == removed ]]; then rm "$apps/mimeinfo.cache"; fi
  uninstall
  check "[no record, cache $cache] uninstall.sh succeeds: $out" test "$status" -eq 0
  check "[no record, cache $cache] no MIME cache is left" test ! -e "$apps/mimeinfo.cache"
  check "[no record, cache $cache] the applications folder that the install made is gone" \
    test ! -e "$apps"
  check "[no record, cache $cache] no handler is left: $(handler)" is_not_handler
done

report
