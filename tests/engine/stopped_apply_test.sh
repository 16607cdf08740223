#!/bin/bash
# The engine's scripts that change the host (an image theme applied or staged with --no-apply, a
# preset, a restore, a start, an install), each stopped at every call of an outside command in
# turn, in each way that a stop comes: everything killed before the call (SIGKILL), the script's
# shell alone killed while the call goes on (the runner's time limit), a logout (SIGTERM to all
# before the call, or to the shell alone while the call goes on) and a Ctrl-C (SIGINT). Whatever
# the stop, the active-theme document names an image that is there and is the one it was written
# with, the host's state agrees with the document, the installed copy is whole or absent, a
# success message means that the work is whole, and the next run leaves nothing of the stopped
# one behind. Prints "passed failed" as its last line.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
engine="$root/resources/nimbrel-skin/macos"
scripts="$engine/scripts"
# shellcheck source=SCRIPTDIR/../support/checks.sh
source "$root/tests/support/checks.sh"

work=$(mktemp -d /tmp/kt-engine-stops-XXXXXX)
trap 'rm -rf -- "$work"' EXIT

# The stand-ins: each outside command that a script calls counts its call in $KT_STOP_COUNT and
# logs it; the call numbered $KT_STOP_AT stops the script (whose process and process group have
# the id $KT_SCRIPT_PID) as $KT_STOP_HOW says. Only the stand-ins are on the scripts' PATH, so a
# command that has none makes the uninterrupted run fail.
stand_ins="$work/bin"
mkdir "$stand_ins"
cat >"$stand_ins/.stand-in" <<'EOF'
#!/bin/bash
name=${0##*/}
PATH=$KT_REAL_PATH
{
  flock 9
  read -r calls <"$KT_STOP_COUNT" || calls=0
  calls=$((calls + 1))
  printf '%s\n' "$calls" >"$KT_STOP_COUNT"
  printf '%s %s %s\n' "$calls" "$name" "$*" >>"$KT_STOP_COUNT.log"
} 9>>"$KT_STOP_COUNT.lock"
if ((calls == KT_STOP_AT)); then
  case "$KT_STOP_HOW" in
    kill) kill -KILL -- "-$KT_SCRIPT_PID" ;;
    term) kill -TERM -- "-$KT_SCRIPT_PID" ;;
    int) kill -INT -- "-$KT_SCRIPT_PID" ;;
    time-limit) kill -KILL "$KT_SCRIPT_PID" ;;
    term-shell) kill -TERM "$KT_SCRIPT_PID" ;;
  esac
fi
exec "$name" "$@"
EOF
chmod +x "$stand_ins/.stand-in"
for command in basename cat chmod cp dirname head ln mkdir mktemp mv rm sed sha256sum stat tr; do
  ln -s .stand-in "$stand_ins/$command"
done
real_path=$PATH

# run_stopped AT HOW SCRIPT ARGS...: runs a script with the stand-ins, stopped at call AT (0: not
# stopped) in the way HOW; sets out and status, and calls to the number of calls that the script
# made. The calls are counted in "$job/count".
run_stopped() {
  local at=$1 how=$2 script=$3
  shift 3
  : >"$job/count"
  : >"$job/count.log"
  # shellcheck disable=SC2016  # expanded by the starting shell
  out=$(export KT_REAL_PATH=$real_path KT_STOP_COUNT="$job/count" KT_STOP_AT=$at KT_STOP_HOW=$how &&
    PATH=$stand_ins /usr/bin/setsid -w /bin/bash -c 'export KT_SCRIPT_PID=$$; exec /bin/bash "$@"' \
      starter "$scripts/$script" "$@" </dev/null 2>/dev/null)
  status=$?
  read -r calls <"$job/count" || calls=0
}

# run SCRIPT ARGS...: runs a script like the application does; sets out and status.
run() {
  out=$(/bin/bash "$scripts/$1" "${@:2}" </dev/null 2>/dev/null)
  status=$?
}

# Python without the site packages, and without a shim in front of it when the system's is there:
# it reads JSON here at every stop point.
python=(python3 -S -E)
if [[ -x /usr/bin/python3 ]]; then python[0]=/usr/bin/python3; fi

image_args=(--appearance dark --safe-area left --task-mode off --focus-x 0.25 --focus-y 1)
preset_name() {
  "${python[@]}" -c 'import json, sys; print(json.load(open(sys.argv[1]))["name"])' \
    "$engine/presets/$1/theme.json"
}

# The themes: each one's name, and the image that it is applied with.
declare -A image_of
image_of[Shown]="$engine/presets/aurora-dusk/background.png"
image_of[New]="$engine/presets/midnight-ink/background.png"
image_of[Staged]="$engine/presets/paper-morning/background.jpg"
shown_preset=$(preset_name aurora-dusk)
new_preset=$(preset_name paper-morning)
image_of[$shown_preset]="$engine/presets/aurora-dusk/background.png"
image_of[$new_preset]="$engine/presets/paper-morning/background.jpg"
printf 'a later theme' >"$work/later.webp"
image_of[Later]="$work/later.webp"

# The kinds of script run, each: earlier_KIND makes the home where it starts, stopped_KIND RUN...
# runs its command with RUN..., holds_KIND WHAT checks what a stop left; the next run is a later
# apply (next_theme), or the one that next_run names.
kinds=(image staging preset restore start install)
declare -A title=([image]="an image theme" [staging]="a staged image theme" [preset]="a preset"
  [restore]="a restore" [start]="a start" [install]="an install")

show_image() {
  run load-image-theme-macos.sh --file "${image_of[Shown]}" --name Shown "${image_args[@]}"
}
earlier_image() { show_image; }
stopped_image() {
  "$@" load-image-theme-macos.sh --file "${image_of[New]}" --name New "${image_args[@]}"
}
holds_image() { theme_holds "$1" Shown New; }
earlier_staging() { show_image; }
stopped_staging() {
  "$@" load-image-theme-macos.sh --file "${image_of[Staged]}" --name Staged "${image_args[@]}" \
    --no-apply
}
holds_staging() { staging_holds "$1" Shown Staged; }
earlier_preset() { run switch-theme-macos.sh --id aurora-dusk; }
stopped_preset() { "$@" switch-theme-macos.sh --id paper-morning; }
holds_preset() { theme_holds "$1" "$shown_preset" "$new_preset"; }
earlier_restore() { show_image; }
stopped_restore() { "$@" restore-nimbrel-skin-macos.sh --restore-base-theme --restart-kestro; }
holds_restore() { theme_holds "$1" Shown ''; }
earlier_start() {
  show_image
  run load-image-theme-macos.sh --file "${image_of[Staged]}" --name Staged "${image_args[@]}" \
    --no-apply
}
stopped_start() { "$@" start-nimbrel-skin-macos.sh --restart-existing; }
holds_start() { start_holds "$1" Shown Staged; }
# The earlier installed copy differs from the shipped one.
earlier_install() {
  run install-nimbrel-skin-macos.sh --no-launchers --no-launch
  printf '0.9.0\n' >"$HOME/.kestro/kestro-nimbrel-skin-studio/VERSION"
}
stopped_install() { "$@" install-nimbrel-skin-macos.sh --no-launchers --no-launch; }
holds_install() { install_holds "$1"; }
declare -A next_run=([install]=next_install)

# shown: the document's name and image (doc_name, doc_image; empty without a document), and the
# host's status (shown_theme, shown_session).
shown() {
  local status_json
  status_json=$(/bin/bash "$scripts/status-nimbrel-skin-macos.sh" --json </dev/null)
  {
    IFS= read -r doc_name
    IFS= read -r doc_image
    IFS= read -r shown_theme
    IFS= read -r shown_session
  } < <("${python[@]}" -c '
import json, os, sys
document, status = sys.argv[1], json.loads(sys.argv[2])
if os.path.lexists(document):
    value = json.load(open(document))
    print(value["name"]); print(value["image"])
else:
    print(); print()
print(status["themeName"]); print(status["session"])' "$document" "$status_json" 2>&1)
}

# document_holds WHAT EARLIER NEW: the document is the earlier theme's or the new one's (none for
# an empty name), and names the image that it was written with.
document_holds() {
  shown
  check "$1: the document is a theme's ($doc_name)" test "$doc_name" = "$2" -o "$doc_name" = "$3"
  if [[ -n "$doc_name" ]]; then
    check "$1: the document's image $doc_image is the one it was written with" \
      cmp -s -- "$theme_dir/$doc_image" "${image_of[$doc_name]:-/nonexistent}"
  fi
}

# a_start_shows_the_document WHAT: a start then shows the document's theme.
a_start_shows_the_document() {
  run start-nimbrel-skin-macos.sh --restart-existing
  shown
  check "$1: a start shows the document's theme ($shown_theme, $doc_name)" \
    test "$shown_theme" = "$doc_name"
}

# theme_holds WHAT EARLIER NEW: after an apply of NEW (a restore, when empty) stopped, the host
# shows the document's theme (the official appearance without one).
theme_holds() {
  local what=$1 new=$3 session=inactive
  document_holds "$@"
  [[ -z "$doc_name" ]] || session=active
  check "$what: the host shows the document's theme ($shown_theme $shown_session, $doc_name)" \
    test "$shown_theme" = "$doc_name" -a "$shown_session" = "$session"
  if [[ -n "$stopped_out" ]]; then
    check "$what: a success message comes only with the whole work ($stopped_out)" \
      test "$doc_name" = "$new" -a "$shown_theme" = "$new"
  fi
}

# staging_holds WHAT EARLIER NEW: after NEW's staging stopped, the host still shows the earlier
# theme, and a start shows the document's.
staging_holds() {
  local what=$1 earlier=$2 new=$3
  document_holds "$@"
  check "$what: the host still shows the earlier theme ($shown_theme)" \
    test "$shown_theme" = "$earlier"
  a_start_shows_the_document "$what"
  if [[ -n "$stopped_out" ]]; then
    check "$what: a success message comes only with the whole work ($stopped_out)" \
      test "$shown_theme" = "$new"
  fi
}

# start_holds WHAT EARLIER NEW: after a start of the staged NEW stopped, the host shows the earlier
# theme or the new one, and the next start the document's.
start_holds() {
  local what=$1 earlier=$2 new=$3
  document_holds "$what" "$new" "$new"
  check "$what: the host shows a theme that it showed or was staged ($shown_theme)" \
    test "$shown_theme" = "$earlier" -o "$shown_theme" = "$new"
  if [[ -n "$stopped_out" ]]; then
    check "$what: a success message comes only with the whole work ($stopped_out)" \
      test "$shown_theme" = "$new" -a "$shown_session" = active
  fi
  a_start_shows_the_document "$what"
}

# same_copy COPY: COPY holds the shipped engine's files.
same_copy() {
  local part
  for part in VERSION assets scripts; do
    diff -r -- "$engine/$part" "$1/$part" >/dev/null || return 1
  done
}

# install_holds WHAT: after an install stopped, the installed copy is the earlier one or the new
# one, whole, or none (the engine then counts as not installed, and the install can run again).
install_holds() {
  local what=$1 installed="$HOME/.kestro/kestro-nimbrel-skin-studio"
  local earlier="$template/.kestro/kestro-nimbrel-skin-studio" which=none
  if [[ -e "$installed" ]]; then
    which=other
    if diff -r -- "$earlier" "$installed" >/dev/null; then which=earlier; fi
    if same_copy "$installed"; then which=new; fi
  fi
  check "$what: the installed copy is whole or none ($which)" test "$which" != other
  if [[ -n "$stopped_out" ]]; then
    check "$what: a success message comes only with the whole work ($stopped_out)" \
      test "$which" = new
  fi
}

# next_theme WHAT: a later apply succeeds and leaves the document, its image and the host's state,
# and nothing else of the engine's.
next_theme() {
  local what=$1
  run load-image-theme-macos.sh --file "${image_of[Later]}" --name Later "${image_args[@]}"
  check "$what: a later apply succeeds" test "$status" -eq 0
  shown
  local left
  left=$(find "$theme_dir" "$HOME/.kestro" -mindepth 1 -maxdepth 1 -printf '%f ')
  check "$what: a later apply leaves only its own files: $left" \
    test "$(find "$theme_dir" -mindepth 1 -printf '%f\n' | sort)" = \
    "$(printf '%s\n' "$doc_image" theme.json | sort)" \
    -a "$(find "$HOME/.kestro" -mindepth 1 -printf '%f\n')" = kestro-host.state
}

# next_install WHAT: a later install succeeds and leaves the installed copy, and nothing else
# of its own.
next_install() {
  local what=$1
  run install-nimbrel-skin-macos.sh --no-launchers --no-launch
  check "$what: a later install succeeds" test "$status" -eq 0
  check "$what: the later install leaves the shipped copy" \
    same_copy "$HOME/.kestro/kestro-nimbrel-skin-studio"
  local left
  left=$(find "$HOME/.kestro" -mindepth 1 -maxdepth 1 -printf '%f ')
  check "$what: a later install leaves only its own files: $left" \
    test "$(find "$HOME/.kestro" -mindepth 1 -maxdepth 1 -printf '%f\n')" = \
    kestro-nimbrel-skin-studio
}

# stop_each_call KIND HOW: stops the script run of KIND at each of its calls in turn, in the way
# HOW, each time in a copy of the home "$template" where it starts; prints "passed failed" last.
# Runs in a job of its own, with a folder "$job" of its own.
stop_each_call() {
  local kind=$1 how=$2 at total what
  HOME="$job/home"
  document="$HOME/Library/Application Support/KestroNimbrelSkinStudio/theme/theme.json"
  theme_dir=$(dirname "$document")
  cp -a "$template" "$HOME"
  "stopped_$kind" run_stopped 0 none
  check "${title[$kind]} runs whole with the stand-ins (status $status)" test "$status" -eq 0
  total=$calls
  echo "${title[$kind]}, $how: $total calls, each a stop point"
  for ((at = 1; at <= total; at++)); do
    rm -rf "$HOME"
    cp -a "$template" "$HOME"
    "stopped_$kind" run_stopped "$at" "$how"
    stopped_out=$out
    what="${title[$kind]}, $how at call $at ($(sed -n "${at}s/^[0-9]* //p" "$job/count.log"))"
    check "$what: the script stops (status $status)" test "$status" -ne 0
    "holds_$kind" "$what"
    "${next_run[$kind]:-next_theme}" "$what"
  done
  report
}

jobs=0
for kind in "${kinds[@]}"; do
  template="$work/template $kind"
  mkdir "$template"
  HOME=$template
  "earlier_$kind"
  check "${title[$kind]}: the home where it starts is made" test "$status" -eq 0
  for how in kill time-limit term term-shell int; do
    jobs=$((jobs + 1))
    job="$work/job $jobs"
    mkdir "$job"
    stop_each_call "$kind" "$how" >"$job/log" 2>&1 &
  done
done
wait
for ((i = 1; i <= jobs; i++)); do
  log="$work/job $i/log"
  grep -v -E '^[0-9]+ [0-9]+$' "$log"
  read -r job_passed job_failed < <(tail -n 1 "$log" | grep -E '^[0-9]+ [0-9]+$' || echo "0 1")
  passed=$((passed + job_passed))
  failed=$((failed + job_failed))
done

report
