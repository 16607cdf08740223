#!/bin/bash
# The README's run and uninstall commands under the settings of users whose set-ups are less
# usual, with no display: XDG folders of their own, a home whose path holds a percent sign, an
# association list of the desktop's own that overrides ours, homes whose paths the install list
# cannot hold, and an install list that names paths outside the installation. Prints "passed
# failed" as its last line.
set -uo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Each case has a home of its own; HOME and the XDG settings are the only ones the commands see.
home=
run_as_user() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_DATA_DIRS \
    -u XDG_CONFIG_DIRS -u XDG_CURRENT_DESKTOP HOME="$home" "$@"
}
# handler [VAR=VALUE...]: GLib's default handler of theme links, as browsers ask for it.
handler() {
  run_as_user env "$@" LC_ALL=C gio mime x-scheme-handler/veruriruraz 2>&1 | head -n 1
}
is_handler() { [[ "$(handler "$@")" == *": $identifier.desktop" ]]; }
is_not_handler() { [[ "$(handler "$@")" != *"$identifier"* ]]; }

# XDG folders of the user's own: the entry goes where the desktop looks for applications, the
# association into the configured list (made by the run command, so the uninstall removes it),
# and nothing into ~/.local/share/applications or ~/.config.
home="$tmp/xdg home"
data="$home/my data"
config="$home/my config"
mkdir -p "$data" "$config"
xdg=(XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$config")
check "[xdg] run.sh succeeds" run_as_user env "${xdg[@]}" bash "$root/scripts/run.sh"
check "[xdg] the entry is in XDG_DATA_HOME" test -f "$data/applications/$identifier.desktop"
check "[xdg] the entry is the default handler of theme links: $(handler "${xdg[@]}")" \
  is_handler "${xdg[@]}"
check "[xdg] the association is in XDG_CONFIG_HOME" \
  grep -qxF "x-scheme-handler/veruriruraz=$identifier.desktop" "$config/mimeapps.list"
check "[xdg] no ~/.config is made" test ! -e "$home/.config"
check "[xdg] uninstall.sh succeeds" run_as_user env "${xdg[@]}" bash "$root/scripts/uninstall.sh"
check "[xdg] no handler is left: $(handler "${xdg[@]}")" is_not_handler "${xdg[@]}"
check "[xdg] the applications folder that the run command made is gone" \
  test ! -e "$data/applications"
check "[xdg] the list that the run command made is gone" test ! -e "$config/mimeapps.list"
check "[xdg] the user's folders stay" test -d "$data" -a -d "$config"

# A percent sign in the home's path: GLib must load the entry and find the installed program.
home="$tmp/100% home"
mkdir -p "$home"
check "[percent] run.sh succeeds" run_as_user bash "$root/scripts/run.sh"
check "[percent] the entry is the default handler of theme links: $(handler)" is_handler
check "[percent] uninstall.sh succeeds" run_as_user bash "$root/scripts/uninstall.sh"
check "[percent] no handler is left: $(handler)" is_not_handler

# The desktop reads its own list first, and it names another handler: the run command says that
# theme links do not reach the application, and the uninstall still removes what it made.
home="$tmp/kde home"
mkdir -p "$home/.config" "$home/.local/share/applications"
printf '[Default Applications]\nx-scheme-handler/veruriruraz=other-theme-tool.desktop\n' \
  >"$home/.config/kde-mimeapps.list"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=true %%u\nMimeType=x-scheme-handler/veruriruraz;\n' \
  >"$home/.local/share/applications/other-theme-tool.desktop"
out=$(run_as_user env XDG_CURRENT_DESKTOP=KDE bash "$root/scripts/run.sh" 2>&1)
status=$?
check "[kde] run.sh ends with status 1 (status $status)" test "$status" -eq 1
check "[kde] and names the handler that the desktop chose: $out" \
  grep -qF "other-theme-tool.desktop" <<<"$out"
check "[kde] uninstall.sh succeeds" run_as_user bash "$root/scripts/uninstall.sh"
check "[kde] the user's handler stays" test -f "$home/.local/share/applications/other-theme-tool.desktop"
check "[kde] the list that the run command made is gone" test ! -e "$home/.config/mimeapps.list"

# Homes whose paths CMake's install list or a desktop entry cannot hold: the run command refuses
# them by name before it installs anything.
for name in 'semi;colon' 'back\slash' $'line\nbreak' $'tabs\tthere'; do
  home="$tmp/refused/$name"
  mkdir -p "$home"
  ls -A "$tmp/refused" >"$tmp/beside.before"
  out=$(run_as_user bash "$root/scripts/run.sh" 2>&1)
  status=$?
  check "[$name] run.sh ends with status 1 (status $status)" test "$status" -eq 1
  char="\"${name:4:1}\""
  [[ "$char" == $'"\n"' ]] && char='a line break'
  [[ "$char" == $'"\t"' ]] && char='a tab'
  check "[$name] it names the character: $out" grep -qF "holds $char" <<<"$out"
  check "[$name] nothing is made in the home: $(ls -A "$home")" test -z "$(ls -A "$home")"
  check "[$name] nor beside it" cmp -s "$tmp/beside.before" <(ls -A "$tmp/refused")
  rm -rf "$tmp/refused"
done

# XDG folders and homes that the install's lists would not name as they are: a folder setting
# with a character that a home may not hold, and a home with a ".." part, are refused before
# anything is installed, and the user's empty folders stay; a home and a folder setting with "."
# parts and doubled slashes are made plain, and the uninstall leaves nothing of the install.
home="$tmp/odd home"
mkdir -p "$home/.config" "$home/Public"
for setting in "XDG_CONFIG_HOME=$home/.config"$'\n'"$home/Public" "XDG_DATA_HOME=$home/my"$'\t'data \
  "HOME=$home/../odd home"; do
  find "$home" | LC_ALL=C sort >"$tmp/home.before"
  out=$(run_as_user env "$setting" bash "$root/scripts/run.sh" 2>&1)
  status=$?
  check "[${setting%%=*}] run.sh refuses $(printf %q "${setting#*=}") (status $status)" test "$status" -eq 1
  check "[${setting%%=*}] and names the setting: $out" grep -qE "^run.sh: (${setting%%=*}|the home folder's path) (holds|has)" <<<"$out"
  check "[${setting%%=*}] nothing is made, and the user's folders stay: $(find "$home")" \
    cmp -s "$tmp/home.before" <(find "$home" | LC_ALL=C sort)
done
find "$home" | LC_ALL=C sort >"$tmp/home.before"
dotted=(HOME="$home/./" XDG_CONFIG_HOME="$home//.config/." XDG_DATA_HOME="$home/./.local//share")
check "[dots] run.sh succeeds" run_as_user env "${dotted[@]}" bash "$root/scripts/run.sh"
check "[dots] the entry is the default handler of theme links: $(handler "${dotted[@]}")" \
  is_handler "${dotted[@]}"
rm -rf "$home/.local/share/kestro-theme" "$home/.cache"
check "[dots] uninstall.sh succeeds" run_as_user env "${dotted[@]}" bash "$root/scripts/uninstall.sh"
check "[dots] nothing of the install is left: $(find "$home")" \
  cmp -s "$tmp/home.before" <(find "$home" | LC_ALL=C sort)

# A list that names the entry before any run (the user's own setting): the uninstall leaves it so.
home="$tmp/own line"
mkdir -p "$home/.config"
printf '[Default Applications]\nx-scheme-handler/veruriruraz=%s.desktop\n' "$identifier" \
  >"$home/.config/mimeapps.list"
cp "$home/.config/mimeapps.list" "$tmp/own.before"
check "[own line] run.sh succeeds" run_as_user bash "$root/scripts/run.sh"
check "[own line] uninstall.sh succeeds" run_as_user bash "$root/scripts/uninstall.sh"
check "[own line] the user's list is as it was" cmp "$tmp/own.before" "$home/.config/mimeapps.list"

# An install list as CMake wrote it for a home whose path holds ";", with a sound line and one
# that leaves the prefix: the uninstall removes only what is inside the prefix, refuses the rest by
# name, and ends with status 1.
home="$tmp/planted/semi;colon"
prefix="$home/.local"
own="$prefix/share/$identifier"
cwd="$tmp/cwd"
mkdir -p "$own" "$prefix/bin" "$cwd/colon/.local/bin" "$cwd/colon/made"
touch "$tmp/planted/semi" "$cwd/colon/.local/bin/kestro-theme" "$prefix/bin/kestro-theme" \
  "$tmp/planted/outside"
refused=("$tmp/planted/semi" colon/.local/bin/kestro-theme "$prefix/../../outside")
printf '%s\n' "${refused[@]}" "$prefix/bin/kestro-theme" >"$own/install_manifest.txt"
printf '%s\n' colon/made >"$own/install_folders.txt"
out=$(cd "$cwd" && run_as_user bash "$root/scripts/uninstall.sh" 2>&1)
status=$?
check "[outside] uninstall.sh ends with status 1 (status $status)" test "$status" -eq 1
for path in "${refused[@]}"; do
  check "[outside] it names $path: $out" grep -qF "$path" <<<"$out"
done
check "[outside] the file beside the home stays" test -e "$tmp/planted/semi"
check "[outside] the file outside the prefix stays" test -e "$tmp/planted/outside"
check "[outside] the files of the folder it runs in stay" \
  test -e "$cwd/colon/.local/bin/kestro-theme" -a -d "$cwd/colon/made"
check "[outside] the installed file inside the prefix is gone" test ! -e "$prefix/bin/kestro-theme"
check "[outside] it does not say it uninstalled: $out" test "${out/uninstalled/}" == "$out"

report
