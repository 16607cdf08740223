#!/bin/bash
# The README's run and uninstall commands stopped at each call of a command in turn, as a kill or
# a logout stops them, and two of them at once, with no display. The user's association list,
# with a second name so that it is written in place, is whole at every stop: as it was, or as the
# run leaves it. After a stopped run, a run ends with status 0 with every installed file whole;
# an uninstall, after that run or straight after the stopped one, and after a stopped uninstall,
# leaves the home as it was before: no installed file, no folder that the install made, nothing
# in TMPDIR and the list byte for byte. Two at once take turns. Usage: user_stop_test.sh
# [BOUND], the seconds that a wait for another command may last (30). Prints "passed failed" as
# its last line.
set -uo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bound=${1:-30}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
checkout="$tmp/checkout"
ready_checkout "$checkout"
stand_ins "$tmp/stand-ins"

home="$tmp/home"
prefix="$home/.local"
list="$home/.config/mimeapps.list"
# lay: a fresh home with no ~/.local, whose association list names an earlier handler and has a
# second name in a folder of dotfiles.
lay() {
  rm -rf "$home" "$tmp/tmpdir"
  mkdir -p "$home/.config" "$home/dotfiles" "$tmp/tmpdir"
  printf '[Default Applications]\nx-scheme-handler/veruriruraz=other-theme-tool.desktop\n' >"$list"
  chmod 640 "$list"
  ln "$list" "$home/dotfiles/mimeapps.list"
}
# home_state: every path of the home with its type, mode, number of names and link target.
home_state() { find "$home" -printf '%P %y %m %n %l\n' | LC_ALL=C sort; }
lay
home_state >"$tmp/home.before"
cp "$list" "$tmp/list.before"
sed "s/other-theme-tool/$identifier/" "$tmp/list.before" >"$tmp/list.registered"
# The files as an install that nothing stopped leaves them.
reference="$tmp/reference"
DESTDIR="$reference" cmake --install "$root/build/release" --prefix "$prefix" >/dev/null

# list_whole: the list, through both its names, holds what it held before or what the run writes.
list_whole() {
  [[ "$(stat -c %h "$list")" == 2 ]] &&
    { cmp -s "$tmp/list.before" "$list" || cmp -s "$tmp/list.registered" "$list"; }
}
# as_before: the home is as it was before any run, and TMPDIR is empty.
as_before() {
  cmp -s "$tmp/home.before" <(home_state) && cmp -s "$tmp/list.before" "$list" &&
    [[ -z "$(ls -A "$tmp/tmpdir")" ]]
}
# installed_whole: every installed file holds what an install that nothing stopped writes, and no
# staging is left.
installed_whole() {
  local file
  while IFS= read -r file; do
    cmp -s "$reference$prefix/$file" "$prefix/$file" || return 1
  done < <(cd "$reference$prefix" && find . -type f)
  [[ ! -e "$prefix/share/$identifier/staging" ]]
}

# keep NAME: keeps the home and TMPDIR as they are under NAME; back NAME: brings them back.
keep() {
  rm -rf "${tmp:?}/$1"
  mkdir "$tmp/$1"
  cp -a "$home" "$tmp/tmpdir" "$tmp/$1/"
}
back() {
  rm -rf "$home" "$tmp/tmpdir"
  cp -a "$tmp/$1/home" "$tmp/$1/tmpdir" "$tmp/"
}

# invoke SCRIPT [N [HOW]]: runs scripts/SCRIPT of the checkout as the home's user, in a session
# of its own, through the stand-ins; at their N-th call they stop it (HOW: "kill", or "hold" in
# the background). Sets out, status and calls (the number of calls made).
invoke() {
  local at=${2:-0} how=${3:-kill}
  rm -rf "$tmp/stop"
  mkdir "$tmp/stop"
  echo 0 >"$tmp/stop/count"
  set -- setsid -w env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME \
    -u XDG_DATA_DIRS -u XDG_CONFIG_DIRS -u XDG_CURRENT_DESKTOP HOME="$home" TMPDIR="$tmp/tmpdir" \
    PATH="$checkout/bin:$tmp/stand-ins:$PATH" KT_STOP_PATH="$PATH" KT_STOP_DIR="$tmp/stop" \
    KT_STOP_AT="$at" KT_STOP_HOW="$how" /bin/bash "$checkout/scripts/$1"
  if [[ "$how" == hold ]]; then
    "$@" >"$tmp/held.out" 2>&1 &
    return
  fi
  out=$("$@" 2>&1)
  status=$?
  read -r calls <"$tmp/stop/count"
}
# stopped_at N: the N-th call, for the report.
stopped_at() { echo "$1 ($(sed -n "$1s/^[0-9]* //p" "$tmp/stop/calls"))"; }
# finish WHAT: runs the run or uninstall command that follows a stopped one, with no stop; what
# is not as it should be goes into faults.
finish() {
  local expected="$tmp/list.before"
  invoke "$1.sh"
  if [[ "$1" == run ]]; then
    ((status == 0)) || faults+=" $at: the run after it ended with status $status: $out;"
    installed_whole || faults+=" $at: the run after it left an installed file cut;"
    expected="$tmp/list.registered"
  else
    ((status == 0)) || [[ "$out" == *"nothing installed"* ]] ||
      faults+=" $at: the uninstall after it ended with status $status: $out;"
    cmp -s "$tmp/home.before" <(home_state) ||
      faults+=" $at: the uninstall after it left $(diff "$tmp/home.before" <(home_state) | tr '\n' ' ');"
    [[ -z "$(ls -A "$tmp/tmpdir")" ]] || faults+=" $at: TMPDIR holds $(ls -A "$tmp/tmpdir");"
  fi
  cmp -s "$expected" "$list" || faults+=" $at: the $1 after it left the list $(cat -A "$list");"
}

# sweep SCRIPT FROM: SCRIPT stopped at each of its calls in turn, from the home that the command
# FROM lays, and what follows each stop: an uninstall, or a run and then an uninstall.
sweep() {
  local n at faults=''
  for ((n = 1; ; n++)); do
    "$2"
    invoke "$1.sh" "$n"
    if ((calls < n)); then
      ((status == 0)) || faults+=" the $1 that nothing stopped ended with status $status: $out"
      break
    fi
    at=$(stopped_at "$n")
    list_whole || faults+=" $at: the list is cut;"
    keep stopped
    finish uninstall
    back stopped
    finish run
    finish uninstall
  done
  check "[$1] stopped at each of its $((n - 1)) calls, then finished:$faults" test -z "$faults"
}
sweep run lay
lay
invoke run.sh
keep installed
installed() { back installed; }
sweep uninstall installed

# Two at once: the first held at a call, and the second started meanwhile, waits for it: a run
# held in its registration, before it writes its line, and a second run or an uninstall; an
# uninstall held at its last call, before it removes the application's folder with the lock, and
# a run. The uninstall that ends it all gives the home back as it was.
lay
invoke run.sh
registering=$(grep -m 1 -n ' update-desktop-database$' "$tmp/stop/calls" | cut -d : -f 1)
installed
invoke uninstall.sh
removing=$calls
for pair in "run run" "run uninstall" "uninstall run"; do
  read -r first second <<<"$pair"
  if [[ "$first" == run ]]; then
    lay
    invoke run.sh "$registering" hold
  else
    installed
    invoke uninstall.sh "$removing" hold
  fi
  held=$!
  for ((i = 0; i < bound * 20; i++)); do
    [[ ! -e "$tmp/stop/held" ]] || break
    sleep 0.05
  done
  check "[$pair] the first is held" test -e "$tmp/stop/held"
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_DATA_DIRS \
    -u XDG_CONFIG_DIRS -u XDG_CURRENT_DESKTOP HOME="$home" TMPDIR="$tmp/tmpdir" \
    PATH="$checkout/bin:$PATH" bash "$checkout/scripts/$second.sh" >"$tmp/second.out" 2>&1 &
  other=$!
  for ((i = 0; i < bound * 20; i++)); do
    grep -q 'waiting' "$tmp/second.out" || ! kill -0 "$other" 2>/dev/null && break
    sleep 0.05
  done
  check "[$pair] the second waits for the first: $(cat "$tmp/second.out")" \
    grep -q 'under way: waiting for it to end' "$tmp/second.out"
  : >"$tmp/stop/release"
  wait "$held"
  status=$?
  check "[$pair] the first succeeds (status $status): $(cat "$tmp/held.out")" test "$status" -eq 0
  wait "$other"
  status=$?
  check "[$pair] the second succeeds (status $status): $(cat "$tmp/second.out")" test "$status" -eq 0
  if [[ "$second" == run ]]; then
    check "[$pair] every installed file is whole" installed_whole
    invoke uninstall.sh
    check "[$pair] the uninstall then succeeds: $out" test "$status" -eq 0
  fi
  check "[$pair] the home is as before: $(diff "$tmp/home.before" <(home_state) | tr '\n' ' ')" \
    as_before
done

report
