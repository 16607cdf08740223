#!/bin/bash
# The README's run and uninstall commands for a user whose home folder name needs quoting in a
# desktop entry and whose association list lives in a folder of dotfiles, with no display: the
# installed layout in ~/.local, its validators, the registration for theme links, the screenshot
# of the installed application, a failed start that the run command reports, a second run, and an
# uninstall that leaves none of the installed files and no folder that the install made, and puts
# the user's lists back byte for byte. Prints "passed failed" as its last line.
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
    -u XDG_CONFIG_DIRS -u XDG_CURRENT_DESKTOP HOME="$home" "$@"
}

# The association list is a link from ~/.config into the dotfiles, private (mode 600), and names
# an earlier handler of theme links beside values that a rewrite would change: an empty one, an
# empty item, comments and a blank line.
dotfiles="$home/dotfiles"
mkdir -p "$dotfiles" "$home/.config" "$prefix/share/applications"
mimeapps="$dotfiles/mimeapps.list"
printf '%s\n' '# the user'"'"'s own associations' '[Default Applications]' \
  'x-scheme-handler/mailto=mail-client.desktop' \
  'x-scheme-handler/veruriruraz=other-theme-tool.desktop' 'text/x-empty=' \
  'text/plain=a.desktop;;b.desktop;' '' '[Added Associations]' 'text/plain=a.desktop;' >"$mimeapps"
chmod 600 "$mimeapps"
ln -s ../dotfiles/mimeapps.list "$home/.config/mimeapps.list"
cp "$mimeapps" "$tmp/mimeapps.before"
# The list as the run command leaves it: the user's, but for the one line that names our entry.
sed "s|^x-scheme-handler/veruriruraz=.*|x-scheme-handler/veruriruraz=$identifier.desktop|" \
  "$tmp/mimeapps.before" >"$tmp/mimeapps.registered"
# same_list EXPECTED: the list is still the link into the dotfiles, of mode 600, with EXPECTED's
# bytes.
same_list() {
  [[ "$(readlink "$home/.config/mimeapps.list")" == ../dotfiles/mimeapps.list ]] &&
    [[ "$(stat -c %a "$mimeapps")" == 600 ]] && cmp "$1" "$mimeapps"
}
# Files of the user's in the applications folder that the commands have no business with: a list
# of a comment and a header only, linked into the dotfiles, and a launcher of their own under the
# name that an old version of the run command used.
printf '# kept\n[Default Applications]\n' >"$dotfiles/apps-mimeapps.list"
cp "$dotfiles/apps-mimeapps.list" "$tmp/apps-mimeapps.before"
ln -s ../../../dotfiles/apps-mimeapps.list "$prefix/share/applications/mimeapps.list"
launcher="$prefix/share/applications/kestro-theme.desktop"
printf '[Desktop Entry]\nType=Application\nName=Mine\nExec=true\n' >"$launcher"
cp "$launcher" "$tmp/launcher.before"
users_own_files() {
  [[ -L "$prefix/share/applications/mimeapps.list" ]] &&
    cmp "$tmp/apps-mimeapps.before" "$dotfiles/apps-mimeapps.list" &&
    cmp "$tmp/launcher.before" "$launcher"
}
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
check "the list changed in its one line, through the link" same_list "$tmp/mimeapps.registered"
check "the user's other files in the applications folder are as they were" users_own_files

# A second run leaves the list as the first did, and the handler from before the first stays the
# one that the uninstall puts back.
check "run.sh succeeds a second time" as_user bash "$root/scripts/run.sh"
check "the list is as the first run left it" same_list "$tmp/mimeapps.registered"
check "the entry is still the default handler: $(default_handler)" handled_by_entry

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
check "the list is back as it was, with the earlier handler" same_list "$tmp/mimeapps.before"
check "the user's other files in the applications folder are still as they were" users_own_files
check "no MIME cache names the removed entry" \
  test -z "$(grep -rlF "$identifier.desktop" "$prefix/share/applications" 2>/dev/null)"
left=$(ls -A "$prefix/share/applications")
check "nothing but the user's own is left in the applications folder: $left" \
  [ "$left" == $'kestro-theme.desktop\nmimeapps.list' ]

report
