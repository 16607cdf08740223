#!/bin/bash
# The Debian package as a fresh machine meets it: its declared dependencies and validated entries,
# then `apt-get install ./FILE.deb` into a fresh Debian 12 root made with debootstrap, where the
# installed application must start (its window carries the identifier as its class) and own theme
# links (xdg-mime names its entry; xdg-open of a link starts it with the link).
# Usage, as root in a private mount namespace, with WORK an empty folder for the new root:
#   unshare --mount --propagation private bash package_test.sh DEB WORK SCREENSHOT
# Prints "passed failed" as its last line.
set -uo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source=SCRIPTDIR/root.sh
source "$(dirname "${BASH_SOURCE[0]}")/root.sh"
deb=$(realpath "$1")
work=$(realpath "$2")
shot=$3
fs="$work/root"
log="$work/debootstrap.log"

depends=$(dpkg-deb -f "$deb" Depends)
check "the package declares its libraries: $depends" grep -q 'libwebkit2gtk-4.1-0' <<<"$depends"
dpkg-deb -x "$deb" "$work/content"
valid_entries "$work/content/usr"
check "the packaged entry starts /usr/bin/kestro-theme" grep -qxF "Exec=/usr/bin/kestro-theme %u" \
  "$work/content/usr/share/applications/$identifier.desktop"

if ! make_root "$fs" "$log"; then
  check "debootstrap makes a fresh root" false
  report
  exit
fi
mkdir -p "$fs/tmp/.X11-unix" "$fs/tmp/user"
mount --bind /tmp/.X11-unix "$fs/tmp/.X11-unix"
cp "$deb" "$fs/tmp/"

# A display of our own, shared with the root through its socket.
Xvfb -displayfd 3 -ac -nolisten tcp -screen 0 1280x820x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
stop_in_root() {
  local pids
  pids=$(pids_in_root "$fs")
  # shellcheck disable=SC2086 # one pid per word
  [[ -z "$pids" ]] || kill $pids 2>/dev/null
  wait_for test -z "$(pids_in_root "$fs")"
}
trap 'stop_in_root; kill "$xvfb" 2>/dev/null' EXIT
# wait_for COMMAND...: COMMAND succeeds within 30 seconds.
wait_for() {
  local end=$((SECONDS + 30))
  while ((SECONDS < end)); do "$@" && return 0; sleep 0.1; done
  "$@"
}
wait_for test -s "$work/display"
DISPLAY=":$(head -n 1 "$work/display")"

in_root() {
  chroot "$fs" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/user DISPLAY="$DISPLAY" \
    DEBIAN_FRONTEND=noninteractive "$@"
}
has_window() { DISPLAY=$DISPLAY xwininfo -root -tree | grep -qF "\"$identifier\")"; }
# painted: a screenshot of the display shows more than a blank window.
painted() {
  DISPLAY=$DISPLAY import -window root "$shot" 2>/dev/null &&
    (($(identify -format '%k' "$shot") > 100))
}
# started_with_link: a process in the root runs the installed application with the link.
started_with_link() {
  local p
  for p in $(pids_in_root "$fs"); do
    [[ "$(tr '\0' '\n' <"/proc/$p/cmdline" 2>/dev/null)" == "/usr/bin/kestro-theme"$'\n'"$link" ]] &&
      return 0
  done
  return 1
}

check "apt-get installs the package" \
  quiet in_root sh -c "cd /tmp && apt-get update -qq && apt-get install -y -qq ./$(basename "$deb")"
# The interface is Chinese: without a font that has its characters every text is boxes.
check "a font with the interface's Chinese characters comes with the package" \
  test -n "$(in_root fc-list :lang=zh-cn family)"
check "xdg-mime names the entry as the handler of theme links" \
  test "$(in_root xdg-mime query default x-scheme-handler/veruriruraz)" == "$identifier.desktop"

in_root /usr/bin/kestro-theme >"$work/app.log" 2>&1 &
app=$!
check "the installed application shows its window, classed by the identifier" wait_for has_window
check "the installed application paints its page" wait_for painted
check "the installed application keeps running" kill -0 "$app"
stop_in_root
in_root xdg-open "$link" >"$work/open.log" 2>&1 &
check "a link opened with xdg-open starts the installed application with the link" \
  wait_for started_with_link
check "its window shows" wait_for has_window

report
