#!/bin/bash
# Tests of the shipped Nimbrel Skin engine: each script's arguments, exit statuses and effects on
# the simulated host, in a temporary home directory. Prints "passed failed" as its last line.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
engine="$root/resources/nimbrel-skin/macos"
scripts="$engine/scripts"
# shellcheck source=SCRIPTDIR/../support/checks.sh
source "$root/tests/support/checks.sh"

# run SCRIPT ARGS...: runs a script like the application does; sets out, err and status.
run() {
  local script=$1
  shift
  local err_file
  err_file=$(mktemp)
  out=$(/bin/bash "$scripts/$script" "$@" </dev/null 2>"$err_file")
  status=$?
  err=$(<"$err_file")
  rm -f "$err_file"
}

# json_member JSON KEY: the member's value as Python prints it.
json_member() {
  python3 -c 'import json, sys; v = json.loads(sys.argv[1]); print(v[sys.argv[2]])' "$1" "$2"
}

fresh_home() {
  [[ -n "${HOME:-}" && "$HOME" == /tmp/kt-engine-* ]] && rm -rf "$HOME"
  HOME=$(mktemp -d /tmp/kt-engine-XXXXXX)
  export HOME
  document="$HOME/Library/Application Support/KestroNimbrelSkinStudio/theme/theme.json"
}

set_host() {
  mkdir -p "$HOME/.kestro"
  printf 'running=%s\nsession=%s\ninjector=false\ntheme=\nrestarts=0\n' "$1" "$2" \
    >"$HOME/.kestro/kestro-host.state"
}

state_value() { sed -n "s/^$1=//p" "$HOME/.kestro/kestro-host.state"; }

image_args=(--appearance dark --safe-area left --task-mode off --focus-x 0.25 --focus-y 1)

# Status of a fresh machine.
fresh_home
run status-nimbrel-skin-macos.sh --json
check "status succeeds" test "$status" -eq 0
check "status of a fresh machine" test "$out" = \
  '{"session":"inactive","kestroRunning":false,"injectorAlive":false,"themeName":""}'
check "status writes no detail" test -z "$err"
check "status changes nothing" test ! -e "$HOME/.kestro"
run status-nimbrel-skin-macos.sh --verbose
check "status refuses an unknown option" test "$status" -eq 2

# Install.
set_host true inactive
run install-nimbrel-skin-macos.sh --no-launchers --no-launch
check "install refuses while the host runs" test "$status" -eq 1
check "install explains the refusal" test -n "$err"
set_host false inactive
run install-nimbrel-skin-macos.sh --no-launchers --no-launch
installed="$HOME/.kestro/kestro-nimbrel-skin-studio"
check "install succeeds" test "$status" -eq 0
check "install copies VERSION" cmp -s "$engine/VERSION" "$installed/VERSION"
check "install copies the visual layer" \
  cmp -s "$engine/assets/nimbrel-skin.css" "$installed/assets/nimbrel-skin.css"
check "install copies the status script" test -f "$installed/scripts/status-nimbrel-skin-macos.sh"
check "install --no-launch leaves the host closed" test "$(state_value running)" = false
check "install --no-launchers links nothing" test ! -e "$HOME/.kestro/bin"
echo stale >"$installed/VERSION"
run install-nimbrel-skin-macos.sh --no-launchers --no-launch
check "a second install refreshes the copy" cmp -s "$engine/VERSION" "$installed/VERSION"
out=$(/bin/bash "$installed/scripts/status-nimbrel-skin-macos.sh" --json </dev/null)
check "the installed status script answers" test "$(json_member "$out" session)" = inactive

# Staging a local theme, then starting the themed session.
image="$engine/presets/aurora-dusk/background.png"
run load-image-theme-macos.sh --file "$image" --name "Local 主题" "${image_args[@]}" --no-apply
check "staging succeeds" test "$status" -eq 0
check "staging writes the document" test -f "$document"
check "the document is valid JSON" python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$document"
check "the document has mode 0600" test "$(stat -c %a "$document")" = 600
check "the document names the theme" \
  test "$(json_member "$(<"$document")" name)" = "Local 主题"
check "the image is staged" test -f "$(dirname "$document")/background.png"
check "staging leaves the host untouched" test "$(state_value session)" = inactive
run start-nimbrel-skin-macos.sh --restart-existing
check "start succeeds" test "$status" -eq 0
run status-nimbrel-skin-macos.sh --json
check "start runs a themed session" test "$(json_member "$out" session)" = active
check "start shows the staged theme" test "$(json_member "$out" themeName)" = "Local 主题"
check "the host runs" test "$(json_member "$out" kestroRunning)" = True

# Applying an image directly; a name that needs JSON escaping.
name='Say "hi" \ 春'
run load-image-theme-macos.sh --file "$engine/presets/paper-morning/background.jpg" \
  --name "$name" --appearance light --safe-area center --task-mode ambient --focus-x 0.5 --focus-y 0
check "applying succeeds" test "$status" -eq 0
run status-nimbrel-skin-macos.sh --json
check "the status escapes the name" test "$(json_member "$out" themeName)" = "$name"
check "the jpeg replaces the png" test ! -e "$(dirname "$document")/background.png"
run load-image-theme-macos.sh --file "$image" --name x --appearance Dark --safe-area left \
  --task-mode off --focus-x 0.5 --focus-y 0.5
check "a wrong appearance is a usage error" test "$status" -eq 2
run load-image-theme-macos.sh --file "$image" --name x "${image_args[@]/0.25/2}"
check "a focus beyond 1 is a usage error" test "$status" -eq 2
run load-image-theme-macos.sh --file "$image" --name x "${image_args[@]/0.25/-0}"
check "a negative zero focus is within range" test "$status" -eq 0
run load-image-theme-macos.sh --file "$image" --name x "${image_args[@]/0.25/-0.5}"
check "a negative focus is a usage error" test "$status" -eq 2
run load-image-theme-macos.sh --file "$HOME/missing.png" --name x "${image_args[@]}"
check "a missing image fails" test "$status" -eq 1
run load-image-theme-macos.sh --file "$image" --name
check "an option without its value is a usage error" test "$status" -eq 2

# Presets.
for preset in "$engine"/presets/*/; do
  id=$(basename "$preset")
  run switch-theme-macos.sh --id "$id"
  check "preset $id applies" test "$status" -eq 0
  run status-nimbrel-skin-macos.sh --json
  expected=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["name"])' "$preset/theme.json")
  check "preset $id is shown" test "$(json_member "$out" themeName)" = "$expected"
done
check "at least three presets ship" test "$(find "$engine/presets" -mindepth 1 -maxdepth 1 -type d | wc -l)" -ge 3
run switch-theme-macos.sh --id no-such-preset
check "an unknown preset fails" test "$status" -eq 1
run switch-theme-macos.sh --id ../aurora-dusk
check "a preset id with a path is refused" test "$status" -eq 2

# Restore.
restarts=$(state_value restarts)
run restore-nimbrel-skin-macos.sh --restore-base-theme --restart-kestro
check "restore succeeds" test "$status" -eq 0
check "restore restarts the running host" test "$(state_value restarts)" -eq $((restarts + 1))
check "restore removes the active theme" test ! -e "$document"
run status-nimbrel-skin-macos.sh --json
check "restore ends the themed session" test "$(json_member "$out" session)" = inactive
check "restore clears the theme name" test -z "$(json_member "$out" themeName)"
set_host false inactive
run restore-nimbrel-skin-macos.sh --restore-base-theme
check "restore with the host closed does not start it" test "$(state_value running)" = false
run start-nimbrel-skin-macos.sh --restart-existing
check "start without a staged document fails" test "$status" -eq 1

# Without a home directory there is no host state to find.
HOME='' run status-nimbrel-skin-macos.sh --json
check "an empty HOME fails" test "$status" -eq 1

[[ "$HOME" == /tmp/kt-engine-* ]] && rm -rf "$HOME"
report
