#!/bin/bash
# Tests of the shipped Nimbrel Skin engine: each script's arguments, exit statuses and effects on
# the simulated host, in a temporary home directory. Prints "passed failed" as its last line.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
engine="$root/resources/nimbrel-skin/macos"
scripts="$engine/scripts"
# shellcheck source=SCRIPTDIR/../support/checks.sh
source "$root/tests/support/checks.sh"

# run SCRIPT ARGS...: runs a script like the application does; sets out, err and status. The
# command in the array "wrap", when there is one, runs it.
wrap=()
run() {
  local script=$1
  shift
  local err_file
  err_file=$(mktemp)
  out=$("${wrap[@]}" /bin/bash "$scripts/$script" "$@" </dev/null 2>"$err_file")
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

# The image that the active-theme document names, as a path.
document_image() {
  printf '%s/%s' "$(dirname "$document")" "$(json_member "$(<"$document")" image)"
}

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
check "the image is staged" cmp -s "$image" "$(document_image)"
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
check "the new image replaces the earlier one" test "$(ls -A "$(dirname "$document")")" = \
  "$(printf '%s\n' "$(basename "$(document_image)")" theme.json)"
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

# A script that cannot replace the active-theme document or the host's state (a mount of the file
# over itself, in a mount namespace of its own, makes it the rename's busy target) fails without a
# word of success, and the theme shown keeps its document, its image and the host's state,
# whether the new image has the type of the shown one or another.
# shellcheck disable=SC2016 # expanded by the inner shell
mount_over=(unshare --mount --propagation private sh -c 'mount --bind "$1" "$1" && shift && exec "$@"' sh)
# cannot_replace WHAT FILE SCRIPT ARGS...: the script, with the file FILE ("document" or "state")
# held in place, after an image theme "Shown".
cannot_replace() {
  local what="$1 that cannot replace the $2" held shown listed
  fresh_home
  held=$document
  [[ "$2" == document ]] || held="$HOME/.kestro/kestro-host.state"
  shift 2
  run load-image-theme-macos.sh --file "$image" --name Shown "${image_args[@]}"
  cp "$document" "$HOME/document.before"
  listed=$(ls -A "$(dirname "$document")" "$HOME/.kestro")
  run status-nimbrel-skin-macos.sh --json
  shown=$out
  wrap=("${mount_over[@]}" "$held")
  run "$@"
  wrap=()
  check "$what fails (status $status)" test "$status" -eq 1
  check "$what says no success ($out)" test -z "$out"
  check "$what keeps the document" cmp -s "$HOME/document.before" "$document"
  check "$what keeps the image that the document names" cmp -s "$image" "$(document_image)"
  run status-nimbrel-skin-macos.sh --json
  check "$what keeps the host's state ($out)" test "$out" = "$shown"
  check "$what leaves nothing else: $(ls -A "$(dirname "$document")" "$HOME/.kestro")" \
    test "$(ls -A "$(dirname "$document")" "$HOME/.kestro")" = "$listed"
}
for file in document state; do
  for other in "$engine/presets/paper-morning/background.jpg" \
    "$engine/presets/midnight-ink/background.png"; do
    cannot_replace "an apply of a ${other##*.} image" "$file" \
      load-image-theme-macos.sh --file "$other" --name Other "${image_args[@]}"
  done
  cannot_replace "a staging" "$file" load-image-theme-macos.sh \
    --file "$engine/presets/paper-morning/background.jpg" --name Other "${image_args[@]}" --no-apply
  cannot_replace "a preset" "$file" switch-theme-macos.sh --id paper-morning
  cannot_replace "a restore" "$file" restore-nimbrel-skin-macos.sh --restore-base-theme \
    --restart-kestro
done

# A folder among the images, at a name that the engine could have given one, is no image of the
# engine's: an apply leaves it there and succeeds.
fresh_home
run load-image-theme-macos.sh --file "$image" --name Shown "${image_args[@]}"
mkdir "$(dirname "$document")/background.webp"
: >"$(dirname "$document")/background.webp/kept"
other="$engine/presets/midnight-ink/background.png"
run load-image-theme-macos.sh --file "$other" --name Other "${image_args[@]}"
check "an apply beside a folder named background.webp succeeds (status $status)" \
  test "$status" -eq 0
check "that apply's document names its image" cmp -s "$other" "$(document_image)"
run status-nimbrel-skin-macos.sh --json
check "that apply's theme is shown" test "$(json_member "$out" themeName)" = Other
check "that folder stays" test -f "$(dirname "$document")/background.webp/kept"

# The staged image has the mode of the image itself, also when it is given through a link.
fresh_home
cp "$image" "$HOME/private.png"
chmod 600 "$HOME/private.png"
ln -s private.png "$HOME/link.png"
run load-image-theme-macos.sh --file "$HOME/link.png" --name Private "${image_args[@]}"
staged_mode=$(stat -c %a "$(document_image)")
check "an image of mode 600 given through a link is staged with mode 600 (mode $staged_mode)" \
  test "$staged_mode" = 600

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

# The scripts write only files of their own: a link planted at a name that a script could pick for
# itself (from its process id, say) or at one of its files is never written through, and a folder
# at one of its files makes the script fail instead of receiving the file.
preset_image="$engine/presets/aurora-dusk/background.png"
# The name that the engine gives that image.
fresh_home
run switch-theme-macos.sh --id aurora-dusk
preset_image_name=$(basename "$(document_image)")
user_text="The user's own notes"
# The engine's folders, as paths inside the home directory.
host_rel=.kestro
theme_rel="Library/Application Support/KestroNimbrelSkinStudio/theme"

# plant_home: a fresh home with the engine's folders and a file of the user's, "$victim".
plant_home() {
  fresh_home
  theme_dir=$(dirname "$document")
  host_state="$HOME/.kestro/kestro-host.state"
  victim="$HOME/notes of mine.txt"
  mkdir -p "$HOME/.kestro" "$theme_dir"
  printf '%s\n' "$user_text" >"$victim"
  chmod 644 "$victim"
}

# run_planted SCRIPT ARGS...: like run, but the script's own process first puts a link to
# "$victim" at each name of the array "planted" (inside the home directory, replacing what stands
# there), where @PID@ stands for its process id.
run_planted() {
  local script=$1
  shift
  local err_file
  err_file=$(mktemp)
  # shellcheck disable=SC2016  # expanded by the planting shell
  out=$(/bin/bash -c '
    victim=$1 count=$2
    shift 2
    for ((i = 0; i < count; i++)); do
      ln -sfT "$victim" "$HOME/${1//@PID@/$$}" || exit 99
      shift
    done
    exec /bin/bash "$@"' planter "$victim" "${#planted[@]}" "${planted[@]}" \
    "$scripts/$script" "$@" </dev/null 2>"$err_file")
  status=$?
  err=$(<"$err_file")
  rm -f "$err_file"
}

# own_files_kept WHAT: the user's file is unchanged and each of the engine's files that exists is a
# regular file of its own, not a link.
own_files_kept() {
  check "$1 writes nothing into the user's file" test "$(<"$victim")" = "$user_text"
  check "$1 leaves the user's file's mode" test "$(stat -c %a "$victim")" = 644
  local file
  for file in "$host_state" "$document" "$theme_dir"/background*; do
    if [[ -e "$file" || -L "$file" ]]; then
      check "$1 leaves $(basename "$file") a file of its own" test -f "$file" -a ! -L "$file"
    fi
  done
}

# planted_case WHAT SCRIPT ARGS...: the script succeeds with links planted (see run_planted).
planted_case() {
  local what=$1
  shift
  run_planted "$@"
  check "$what succeeds among planted links" test "$status" -eq 0
  own_files_kept "$what"
}

for at in "process id" target; do
  if [[ "$at" == "process id" ]]; then
    planted=("$host_rel/kestro-host.state.tmp.@PID@" "$theme_rel/theme.json.nimbrel.@PID@"
      "$theme_rel/.background.@PID@")
  else
    planted=("$host_rel/kestro-host.state" "$theme_rel/theme.json" "$theme_rel/background.png"
      "$theme_rel/$preset_image_name")
  fi
  plant_home
  planted_case "a preset (links at the $at)" switch-theme-macos.sh --id aurora-dusk
  plant_home
  planted_case "an image theme (links at the $at)" load-image-theme-macos.sh --file "$preset_image" \
    --name Planted "${image_args[@]}"
  plant_home
  planted_case "staging (links at the $at)" load-image-theme-macos.sh --file "$preset_image" \
    --name Planted "${image_args[@]}" --no-apply
  plant_home
  run load-image-theme-macos.sh --file "$preset_image" --name Planted "${image_args[@]}" --no-apply
  planted=("${planted[0]}")
  planted_case "start (links at the $at)" start-nimbrel-skin-macos.sh --restart-existing
  plant_home
  planted_case "restore (links at the $at)" restore-nimbrel-skin-macos.sh --restore-base-theme
  plant_home
  planted_case "install (links at the $at)" install-nimbrel-skin-macos.sh --no-launchers
done

# in_folder WHAT PATH SCRIPT ARGS...: with a folder (holding one file) at PATH inside the home
# directory, the script fails, leaves that folder and the host's state as they were, and leaves no
# file of its own behind.
in_folder() {
  local what=$1 path
  shift
  plant_home
  path="$HOME/$1"
  shift
  local state_before
  if [[ "$path" != "$host_state" ]]; then
    set_host false inactive
    state_before=$(<"$host_state")
  fi
  mkdir -p "$path"
  : >"$path/kept"
  run "$@"
  check "$what fails with a folder at $(basename "$path")" test "$status" -eq 1
  check "$what explains the failure" test -n "$err"
  check "$what leaves the folder at $(basename "$path")" \
    test -d "$path" -a -f "$path/kept" -a "$(find "$path" -mindepth 1 | wc -l)" -eq 1
  if [[ "$path" != "$host_state" ]]; then
    check "$what leaves the host's state" test "$(<"$host_state")" = "$state_before"
  fi
  check "$what leaves no file of its own behind" \
    test -z "$(find "$HOME/.kestro" "$theme_dir" -mindepth 1 -maxdepth 1 -name '.*')"
}

state_rel="$host_rel/kestro-host.state"
document_rel="$theme_rel/theme.json"
in_folder "a preset" "$state_rel" switch-theme-macos.sh --id midnight-ink
in_folder "an image theme" "$state_rel" load-image-theme-macos.sh --file "$preset_image" \
  --name Folder "${image_args[@]}"
in_folder "restore" "$state_rel" restore-nimbrel-skin-macos.sh --restore-base-theme
in_folder "install" "$state_rel" install-nimbrel-skin-macos.sh --no-launchers
in_folder "a preset" "$document_rel" switch-theme-macos.sh --id midnight-ink
in_folder "an image theme" "$document_rel" load-image-theme-macos.sh --file "$preset_image" \
  --name Folder "${image_args[@]}"
in_folder "staging" "$document_rel" load-image-theme-macos.sh --file "$preset_image" \
  --name Folder "${image_args[@]}" --no-apply
in_folder "restore" "$document_rel" restore-nimbrel-skin-macos.sh --restore-base-theme
in_folder "a preset" "$theme_rel/$preset_image_name" switch-theme-macos.sh --id aurora-dusk
in_folder "install" "$host_rel/bin/kestro-nimbrel-skin" install-nimbrel-skin-macos.sh --no-launch
# An empty folder is no different.
plant_home
mkdir "$host_state"
run restore-nimbrel-skin-macos.sh --restore-base-theme
check "restore fails with an empty folder at the state file" test "$status" -eq 1

# A folder that stands at the installed copy's name again once the install has removed the old
# copy (its "rm" puts one back there) is replaced when it is empty; one that holds anything makes
# the install fail, and keeps what it holds.
for again in empty holding; do
  plant_home
  set_host false inactive
  mkdir "$HOME/bin"
  cat >"$HOME/bin/rm" <<'EOF'
#!/bin/bash
/bin/rm "$@" || exit
if [[ "${!#}" == "$KT_AGAIN" ]]; then
  mkdir "$KT_AGAIN"
  if [[ -n "$KT_HOLD" ]]; then : >"$KT_AGAIN/kept"; fi
fi
EOF
  chmod +x "$HOME/bin/rm"
  hold=''
  [[ "$again" == empty ]] || hold=1
  wrap=(env PATH="$HOME/bin:$PATH" KT_AGAIN="$HOME/$host_rel/kestro-nimbrel-skin-studio" KT_HOLD="$hold")
  run install-nimbrel-skin-macos.sh --no-launchers --no-launch
  wrap=()
  installed="$HOME/$host_rel/kestro-nimbrel-skin-studio"
  if [[ "$again" == empty ]]; then
    check "install replaces an empty folder put at its copy's name (status $status)" \
      test "$status" -eq 0 -a -f "$installed/VERSION"
  else
    check "install fails with a folder holding a file put at its copy's name (status $status)" \
      test "$status" -eq 1
    check "that folder keeps only its file" test "$(ls -A "$installed")" = kept
  fi
  check "install leaves no copy of its own behind ($again)" \
    test -z "$(find "$HOME/.kestro" -mindepth 1 -maxdepth 1 -name '.*')"
done

# Without a home directory there is no host state to find.
HOME='' run status-nimbrel-skin-macos.sh --json
check "an empty HOME fails" test "$status" -eq 1

[[ "$HOME" == /tmp/kt-engine-* ]] && rm -rf "$HOME"
report
