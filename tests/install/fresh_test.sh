#!/bin/bash
# The README's run command as a newcomer meets it: the repository's files copied into a fresh
# Debian 12 root, where `bash scripts/run.sh`, as root and with no display, must install what it
# needs, build, start the application on a virtual display and save a screenshot of its window.
# Usage, as root in a private mount namespace, with WORK an empty folder for the new root:
#   unshare --mount --propagation private bash fresh_test.sh WORK SCREENSHOT
# Prints "passed failed" as its last line.
set -uo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source=SCRIPTDIR/root.sh
source "$(dirname "${BASH_SOURCE[0]}")/root.sh"
work=$(realpath "$1")
shot=$2
fs="$work/root"
# A folder whose path holds a space, as a clone into "~/kestro theme" gives: the build and the
# scripts must quote every path they make from it.
checkout="/root/kestro theme"

if ! make_root "$fs" "$work/debootstrap.log"; then
  check "debootstrap makes a fresh root" false
  report
  exit
fi
trap 'kill_in_root "$fs"' EXIT

# The checkout under test, as git would give it to a newcomer.
mkdir -p "$fs$checkout"
(cd "$root" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$fs$checkout"

# As a root shell on a fresh machine starts it: no display, nothing of this machine's environment.
start=$SECONDS
# shellcheck disable=SC2016 # expanded by the root's shell
chroot "$fs" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  bash -c 'cd "$1" && timeout 2700 bash scripts/run.sh' run "$checkout" >"$work/run.log" 2>&1
status=$?
cat "$work/run.log"
echo "run.sh on a fresh root: status $status after $((SECONDS - start)) s"
check "the run command ends with status 0" test "$status" -eq 0
check "it names its screenshot" grep -qF "$checkout/build/screenshot.png" "$work/run.log"
cp "$fs$checkout/build/screenshot.png" "$shot" 2>/dev/null
# A black or blank display has a handful of colours; the page has many more.
check "the screenshot shows the application's window" \
  test "$(identify -format '%k' "$shot" 2>/dev/null || echo 0)" -gt 100
report
