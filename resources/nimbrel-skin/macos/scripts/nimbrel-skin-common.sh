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
# A script that changes the active-theme document changes the host's state at the same moment:
# before it renames or removes the document, it adds the new state to the file, each key after
# "next.", with "next.document-sha256=SUM", the SHA-256 of the document that it puts in place
# (empty when it removes the document). The next state holds once the document is that one;
# until then the earlier one does. Once the document is in place, the file gets the next state
# alone. So the state always agrees with the document, whatever moment a stop comes.
# shellcheck disable=SC2034  # the state and path variables are read by the sourcing scripts

set -euo pipefail

# Set when the script ends through fail, which no outside command is running then.
failing=false

fail() {
  printf '%s\n' "$*" >&2
  failing=true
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

# The state file as state_load read it, whether there was one, and the host's state that it gave,
# as lines of the state file.
state_file_text=''
state_file_found=false
state_loaded=''

# What an apply staged and removes when it ends before the document names it (discard_staged).
staged_image=''
new_image=''
staged_document=''
document_sum=''

# The active-theme document being written (stage_document).
doc_name=''
doc_appearance=dark
doc_image=''
doc_focus_x=0.5
doc_focus_y=0.5
doc_safe_area=center
doc_task_mode=ambient
doc_background='' doc_panel='' doc_accent='' doc_text='' doc_muted='' doc_line=''

# state_set KEY VALUE: one line of the state file into the state_* variables; other keys are
# skipped.
state_set() {
  case "$1" in
    running) [[ "$2" == true ]] && state_running=true || state_running=false ;;
    session) [[ "$2" == active ]] && state_session=active || state_session=inactive ;;
    injector) [[ "$2" == true ]] && state_injector=true || state_injector=false ;;
    theme) state_theme=$2 ;;
    staged) state_staged=$2 ;;
    restarts) [[ "$2" =~ ^[0-9]{1,9}$ ]] && state_restarts=$((10#$2)) ;;
    *) ;;
  esac
}

# The SHA-256 of the active-theme document: empty when there is none, "-" when it is no regular
# file.
document_sha256() {
  if [[ -f "$document" && ! -L "$document" ]]; then
    local sum
    sum=$(sha256sum <"$document") || sum=-
    printf '%s' "${sum%% *}"
  elif [[ -e "$document" || -L "$document" ]]; then
    printf -
  fi
}

# Reads the host's state into the state_* variables: the next state of the file when the
# active-theme document is already the one that it belongs to, else the earlier one.
state_load() {
  state_running=false state_session=inactive state_injector=false
  state_theme='' state_staged='' state_restarts=0
  state_file_text='' state_file_found=false
  if [[ -f "$state_file" ]]; then
    state_file_found=true
    local line key next=() next_document='' has_next=false i
    while IFS= read -r line || [[ -n "$line" ]]; do
      state_file_text+=$line$'\n'
      key=${line%%=*}
      case "$key" in
        next.document-sha256)
          has_next=true
          next_document=${line#*=}
          ;;
        next.*) next+=("${key#next.}" "${line#*=}") ;;
        *) state_set "$key" "${line#*=}" ;;
      esac
    done <"$state_file"
    if [[ "$has_next" == true && "$(document_sha256)" == "$next_document" ]]; then
      for ((i = 0; i < ${#next[@]}; i += 2)); do state_set "${next[i]}" "${next[i + 1]}"; done
    fi
  fi
  state_lines state_loaded ''
}

# state_lines VARIABLE PREFIX: the host's state (the state_* variables) as lines of the state
# file, each key after PREFIX, into VARIABLE.
state_lines() {
  printf -v "$1" '%s=%s\n' "$2running" "$state_running" "$2session" "$state_session" \
    "$2injector" "$state_injector" "$2theme" "${state_theme//$'\n'/ }" \
    "$2staged" "${state_staged//$'\n'/ }" "$2restarts" "$state_restarts"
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

# write_state_file COMMAND...: replaces the state file whole with what COMMAND prints.
write_state_file() {
  mkdir -p "$host_dir"
  replace_file "$state_file" "$(default_mode 666)" "$@"
}

# Replaces the state file whole with the host's state.
state_save() {
  local text
  state_lines text ''
  write_state_file printf '%s' "$text"
}

# change_document SUM FAILURE COMMAND...: COMMAND makes the active-theme document the one whose
# SHA-256 is SUM, or removes it (SUM empty), and the host's state (the state_* variables) takes
# effect at the same moment. When COMMAND fails, the state file is put back as it was and the
# script fails with the text FAILURE.
change_document() {
  local sum=$1 failure=$2 next
  shift 2
  state_lines next next.
  write_state_file printf '%snext.document-sha256=%s\n%s' "$state_loaded" "$sum" "$next"
  if ! "$@"; then
    if [[ "$state_file_found" == true ]]; then
      (write_state_file printf '%s' "$state_file_text") 2>/dev/null || true
    else
      rm -f -- "$state_file" || true
    fi
    fail "$failure"
  fi
  state_save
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

# stage_document: writes the active-theme document from the doc_* variables into a new file beside
# it, staged_document, whose SHA-256 goes into document_sum; put_document puts it in place.
stage_document() {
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
  file_beside "$document" 600 printf '%s' "$text"
  staged_document=$new_file
  document_sum=$(sha256sum <"$staged_document") || fail "Could not write $document."
  document_sum=${document_sum%% *}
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

# stage_image SOURCE: copies an image into the theme directory under a name of its content,
# "background-", 16 hexadecimal digits of its SHA-256 and its type, and sets doc_image. No document
# names a new name before the one written for it is in place (put_document), and a name stands for
# one content, so every document names an image that is there and is the one it was written with.
stage_image() {
  local source=$1 extension mode sum image
  [[ -f "$source" ]] || fail "Image file not found: $source"
  extension=${source##*.}
  extension=${extension,,}
  case "$extension" in
    png | webp) ;;
    jpg | jpeg) extension=jpg ;;
    *) fail "Unsupported image type: $source" ;;
  esac
  mkdir -p "$theme_dir"
  # The copy gets the permissions of the image itself (not of a link to it) as a plain copy
  # would, so that the staged image is readable by no more users than its source.
  mode=$(stat -L -c %a -- "$source")
  printf -v mode '%o' $((8#$mode & 8#777 & ~8#$(umask)))
  file_beside "$theme_dir/background.$extension" "$mode" cat -- "$source"
  staged_image=$new_file
  sum=$(sha256sum <"$staged_image") || fail "Could not write $theme_dir/background.$extension."
  doc_image="background-${sum:0:16}.$extension"
  image="$theme_dir/$doc_image"
  # An image of that name already there may be the one shown: it stays, also when the apply fails.
  [[ -e "$image" || -L "$image" ]] || new_image=$image
  mv -fT -- "$staged_image" "$image" || fail "Could not write $image."
  staged_image=''
}

# discard_staged: removes what stage_image and stage_document staged and no document in place
# names. The scripts that stage call it when they end. A stop can come while the document's rename
# is under way, in a process of its own: the new image goes only when the script fails and the
# document in place is not the new one; the temporary files never have a name that a document
# names.
discard_staged() {
  local staged=()
  if [[ -n "$staged_image" ]]; then staged+=("$staged_image"); fi
  if [[ -n "$staged_document" ]]; then staged+=("$staged_document"); fi
  if [[ -n "$new_image" && "$failing" == true ]] &&
    [[ -z "$document_sum" || "$(document_sha256)" != "$document_sum" ]]; then
    staged+=("$new_image")
  fi
  if ((${#staged[@]} > 0)); then rm -f -- "${staged[@]}"; fi
}

# put_document: puts the staged document in place, and with it the host's state (the state_*
# variables), then sweeps the engine's folders.
put_document() {
  change_document "$document_sum" "Could not write $document." \
    mv -fT -- "$staged_document" "$document"
  staged_document='' new_image=''
  sweep "$theme_dir/$doc_image"
}

# sweep [KEEP]: removes the images that no document names (all but the path KEEP) and the files
# that stopped scripts left in the engine's folders. Only files of names that the engine gives are
# removed, and no folder; what cannot be removed is left for the next sweep.
sweep() {
  local keep=${1:-} file old=()
  for file in "$theme_dir"/background{,-????????????????}.{png,jpg,webp} \
    "$theme_dir"/.background.{png,jpg,webp}.?????????? "$theme_dir"/.theme.json.?????????? \
    "$host_dir"/.kestro-host.state.??????????; do
    if [[ "$file" != "$keep" && (-L "$file" || -f "$file") ]]; then old+=("$file"); fi
  done
  if ((${#old[@]} > 0)); then rm -f -- "${old[@]}" 2>/dev/null || true; fi
}
