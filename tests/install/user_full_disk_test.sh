#!/bin/bash
# The README's run command into a home on a small file system that fills up while it installs,
# with no display: with no room or a few pages, and for each room from a few pages short of what
# the installed files need up to the room that a run needs, a run that fails leaves no installed
# file cut, and once there is room again (for the files twice) a run ends with status 0 with every
# installed file whole, and an uninstall leaves the home empty. Run as root in a private mount
# namespace:
#   unshare --mount --propagation private bash user_full_disk_test.sh
# Prints "passed failed" as its last line.
set -uo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tmp=$(mktemp -d)
home="$tmp/home"
prefix="$home/.local"
mkdir "$home" "$tmp/tmpdir"
trap 'umount "$home" 2>/dev/null; rm -rf "$tmp"' EXIT
checkout="$tmp/checkout"
ready_checkout "$checkout"
# The files as an install that has room writes them, and the pages that they take.
reference="$tmp/reference"
DESTDIR="$reference" cmake --install "$root/build/release" --prefix "$prefix" >/dev/null
pages=$(find "$reference" -type f -printf '%s\n' | awk '{ p += int(($1 + 4095) / 4096) } END { print p }')
# With room for the files twice: a run writes each one out in full before it takes its place.
if ! mount -t tmpfs -o "size=$(((2 * pages + 256) * 4096)),mode=755" kt-home "$home"; then
  check "a small file system can be mounted" false
  report
  exit
fi

# invoke SCRIPT: runs scripts/SCRIPT of a checkout whose set-up and build are done, as the home's
# user; sets out and status.
invoke() {
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_DATA_DIRS \
    -u XDG_CONFIG_DIRS -u XDG_CURRENT_DESKTOP HOME="$home" TMPDIR="$tmp/tmpdir" \
    PATH="$checkout/bin:$PATH" bash "$checkout/scripts/$1" 2>&1)
  status=$?
}
# cut: the installed files that hold other than what an install that has room writes.
cut() {
  local file
  while IFS= read -r file; do
    if [[ -e "$prefix/$file" ]] && ! cmp -s "$reference$prefix/$file" "$prefix/$file"; then
      printf '%s ' "$file"
    fi
  done < <(cd "$reference$prefix" && find . -type f)
}
# missing: the files that an install that has room writes and that are not installed.
missing() {
  local file
  while IFS= read -r file; do
    [[ -e "$prefix/$file" ]] || printf '%s ' "$file"
  done < <(cd "$reference$prefix" && find . -type f)
}

# Rooms with no page free and a few, and from a few pages short of the files up to the room that a
# run needs.
faults=''
for free in 0 1 2 $(seq $((pages - 12)) $((pages + 64))); do
  rm -rf "${home:?}"/* "$home"/.[!.]*
  cat /dev/zero >"$home/.fill" 2>/dev/null
  truncate -s "-$((free * 4096))" "$home/.fill"
  invoke run.sh
  first=$status
  if ((first != 0)) && [[ -n "$(cut)" ]]; then
    faults+=" $free pages free: the failed run cut $(cut);"
  fi
  rm -f "$home/.fill"
  if ((first != 0)); then
    invoke run.sh
    ((status == 0)) || faults+=" $free pages free: the run with room ended with status $status: $out;"
  fi
  [[ -z "$(cut)$(missing)" ]] || faults+=" $free pages free: $(cut)$(missing)cut or missing;"
  invoke uninstall.sh
  [[ "$status" == 0 && -z "$(ls -A "$home")" ]] ||
    faults+=" $free pages free: the uninstall ended with status $status and left $(ls -A "$home"): $out;"
  ((first != 0)) || break
done
check "[full disk] runs with 0 to 2 and $((pages - 12)) to $free pages free, for $pages pages of files, fail whole or succeed, and one with room then succeeds:$faults" \
  test -z "$faults"

report
