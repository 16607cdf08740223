# shellcheck shell=bash
# Shared by the Nimbrel Skin scripts (sourced, not run): paths, the simulated host's state,
# JSON text and the active-theme document.
#
# The host is simulated by a small state file in the home directory, one "key=value" a line:
#   running=true|false   the host runs
#   session=active|inactive   a themed session runs
#   injector=true|false  the engine's injector is attached to the host
#   theme=NAME           the theme the host shows (empty for the official appearance)
#   staged=NAME          the theme staged by load-image-theme-macos.sh --no-apply
#   restarts=N           how often the engine has (re)started the host
# shellcheck disable=SC2034  # the state and path variables are read by the sourcing scripts

set -euo pipefail

fail() {
  printf '%s\n' "$*" >&2
  exit 1
}

usage_error() {
  printf '%s\n' "$*" >&2
  exit 2
}

if [[ -z "${HOME:-}" ]]; then
  fail "HOME is not set."
fi

engine_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
host_dir="$HOME/.kestro"
state_file="$host_dir/kestro-host.state"
installed_root="$host_dir/kestro-nimbrel-skin-studio"
theme_dir="$HOME/Library/Application Support/KestroNimbrelSkinStudio/theme"
document="$theme_dir/theme.json"

state_running=false
state_session=inactive
state_injector=false
state_theme=
state_staged=
state_restarts=0

# The active-theme document being written (write_document).
doc_name=''
doc_appearance=dark
doc_image=''
doc_focus_x=0.5
doc_focus_y=0.5
doc_safe_area=center
doc_task_mode=ambient
doc_background='' doc_panel='' doc_accent='' doc_text='' doc_muted='' doc_line=''

state_load() {
  [[ -f "$state_file" ]] || return 0
  local line key value
  while IFS= read -r line || [[ -n "$line" ]]; do
    key=${line%%=*}
    value=${line#*=}
    case "$key" in
      running) [[ "$value" == true ]] && state_running=true || state_running=false ;;
      session) [[ "$value" == active ]] && state_session=active || state_session=inactive ;;
      injector) [[ "$value" == true ]] && state_injector=true || state_injector=false ;;
      theme) state_theme=$value ;;
      staged) state_staged=$value ;;
      restarts) [[ "$value" =~ ^[0-9]{1,9}$ ]] && state_restarts=$((10#$value)) ;;
      *) ;;
    esac
  done <"$state_file"
}

# default_mode BASE: the mode that a new file (BASE 666) or folder (BASE 777) gets by default.
default_mode() {
  printf '%o' $((8#$1 & ~8#$(umask)))
}

# file_beside TARGET MODE COMMAND...: what COMMAND prints, in a new file of mode MODE beside
# TARGET, whose path goes into new_file. The new file never has a name that already exists, so
# nothing planted in the folder is written through; a failure leaves nothing behind.
file_beside() {
  local target=$1 mode=$2
  shift 2
  new_file=$(mktemp -- "$(dirname -- "$target")/.$(basename -- "$target").XXXXXXXXXX") ||
    fail "Could not write $target."
  if ! { "$@" >"$new_file" && chmod -- "$mode" "$new_file"; }; then
    rm -f -- "$new_file"
    fail "Could not write $target."
  fi
}

# replace_file TARGET MODE COMMAND...: replaces TARGET whole with what COMMAND prints. The text
# goes to a new file beside TARGET (file_beside), which then takes TARGET's name in one rename: a
# reader sees the old file or the new one, never half of it. The rename takes the name itself, so
# a link at TARGET is replaced, never followed, and a folder there makes the write fail instead of
# receiving the file.
replace_file() {
  local target=$1
  file_beside "$@"
  if ! mv -fT -- "$new_file" "$target"; then
    rm -f -- "$new_file"
    fail "Could not write $target."
  fi
}

# Replaces the state file whole, so that a reader never sees half of it.
state_save() {
  mkdir -p "$host_dir"
  local text
  printf -v text 'running=%s\nsession=%s\ninjector=%s\ntheme=%s\nstaged=%s\nrestarts=%s\n' \
    "$state_running" "$state_session" "$state_injector" "${state_theme//$'\n'/ }" \
    "${state_staged//$'\n'/ }" "$state_restarts"
  replace_file "$state_file" "$(default_mode 666)" printf '%s' "$text"
}

# The host (re)starts into a themed session showing the given theme.
start_themed_session() {
  state_running=true
  state_session=active
  state_injector=true
  state_theme=$1
  state_restarts=$((state_restarts + 1))
}

# Prints the JSON string literal of $1 (valid UTF-8 passes through as itself).
json_string() {
  local text=$1 out='' char code i
  text=${text//\\/\\\\}
  text=${text//\"/\\\"}
  text=${text//$'\n'/\\n}
  text=${text//$'\r'/\\r}
  text=${text//$'\t'/\\t}
  if [[ "$text" == *[$'\001'-$'\037']* ]]; then
    for ((i = 0; i < ${#text}; i++)); do
      char=${text:i:1}
      if [[ "$char" == [$'\001'-$'\037'] ]]; then
        printf -v code '%d' "'$char"
        printf -v char '\\u%04x' "$code"
      fi
      out+=$char
    done
    text=$out
  fi
  printf '"%s"' "$text"
}

# Writes the active-theme document from the doc_* variables, replacing it whole.
write_document() {
  mkdir -p "$theme_dir"
  local text
  text=$(
    printf '{\n'
    printf '  "appearance": %s,\n' "$(json_string "$doc_appearance")"
    printf '  "art": {\n'
    printf '    "focusX": %s,\n' "$doc_focus_x"
    printf '    "focusY": %s,\n' "$doc_focus_y"
    printf '    "safeArea": %s,\n' "$(json_string "$doc_safe_area")"
    printf '    "taskMode": %s\n' "$(json_string "$doc_task_mode")"
    printf '  },\n'
    printf '  "brandSubtitle": %s,\n' "$(json_string "Nimbrel Skin")"
    printf '  "colors": {\n'
    printf '    "accent": %s,\n' "$(json_string "$doc_accent")"
    printf '    "background": %s,\n' "$(json_string "$doc_background")"
    printf '    "glow": %s,\n' "$(json_string "$doc_accent")"
    printf '    "line": %s,\n' "$(json_string "$doc_line")"
    printf '    "muted": %s,\n' "$(json_string "$doc_muted")"
    printf '    "panel": %s,\n' "$(json_string "$doc_panel")"
    printf '    "text": %s\n' "$(json_string "$doc_text")"
    printf '  },\n'
    printf '  "image": %s,\n' "$(json_string "$doc_image")"
    printf '  "name": %s,\n' "$(json_string "$doc_name")"
    printf '  "quote": %s,\n' "$(json_string "")"
    printf '  "schemaVersion": 1,\n'
    printf '  "tagline": %s\n' "$(json_string "")"
    printf '}'
  )
  replace_file "$document" 600 printf '%s' "$text"
}

# Default colours of an appearance, into the doc_* colour variables.
default_colors() {
  case "$1" in
    light)
      doc_background="#f6f3ee" doc_panel="#ffffff" doc_accent="#3b6fd8"
      doc_text="#1d2230" doc_muted="#5d6477" doc_line="#dcd6cc"
      ;;
    *)
      doc_background="#10141f" doc_panel="#1a2130" doc_accent="#7cc4ff"
      doc_text="#eef3ff" doc_muted="#9aa6bf" doc_line="#2c3650"
      ;;
  esac
}

# stage_image SOURCE: copies an image into the theme directory under a new name, which
# place_image changes to "background.EXT" once the active-theme document names it; sets doc_image.
# Until then the theme shown keeps its document and its image, also when the apply fails.
stage_image() {
  local source=$1 extension mode
  [[ -f "$source" ]] || fail "Image file not found: $source"
  extension=${source##*.}
  extension=${extension,,}
  case "$extension" in
    png | webp) ;;
    jpg | jpeg) extension=jpg ;;
    *) fail "Unsupported image type: $source" ;;
  esac
  mkdir -p "$theme_dir"
  doc_image="background.$extension"
  # A folder at that name would refuse the image only once the document names it.
  if [[ -d "$theme_dir/$doc_image" && ! -L "$theme_dir/$doc_image" ]]; then
    fail "Could not write $theme_dir/$doc_image."
  fi
  # The copy gets the permissions of the image itself (not of a link to it) as a plain copy
  # would, so that the staged image is readable by no more users than its source.
  mode=$(stat -L -c %a -- "$source")
  printf -v mode '%o' $((8#$mode & 8#777 & ~8#$(umask)))
  file_beside "$theme_dir/$doc_image" "$mode" cat -- "$source"
  staged_image=$new_file
  trap 'rm -f -- "$staged_image"' EXIT
}

# place_image: after write_document, the image that stage_image staged takes the name that the
# document gives it, and the images of earlier themes go.
place_image() {
  local image="$theme_dir/$doc_image" old
  mv -fT -- "$staged_image" "$image" || fail "Could not write $image."
  for old in "$theme_dir"/background.*; do
    if [[ "$old" != "$image" ]]; then rm -f -- "$old"; fi
  done
}
