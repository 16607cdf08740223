#!/bin/bash
# Applies one of the engine's presets: --id PRESET.
# shellcheck source=nimbrel-skin-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/nimbrel-skin-common.sh"
trap discard_staged EXIT

id=''
while (($# > 0)); do
  case "$1" in
    --id)
      (($# >= 2)) || usage_error "Option --id needs a value."
      id=$2
      shift
      ;;
    *) usage_error "Unknown option: $1" ;;
  esac
  shift
done
[[ "$id" =~ ^[a-z0-9]+(-[a-z0-9]+)*$ ]] || usage_error "Invalid preset id: $id"

preset="$engine_root/presets/$id"
[[ -f "$preset/theme.json" ]] || fail "Unknown preset: $id"

# The presets are the engine's own files, written one member a line; read the plain string
# members back from that layout.
member() {
  sed -n "s/^ *\"$1\": \"\\([^\"\\\\]*\\)\",\\{0,1\\}\$/\\1/p" "$preset/theme.json" | head -n 1
}
name=$(member name)
image=$(member image)
appearance=$(member appearance)
[[ -n "$name" && -n "$image" ]] || fail "Preset $id is incomplete."

state_load
stage_image "$preset/$image"
doc_name=$name doc_appearance=${appearance:-dark} doc_safe_area=center doc_task_mode=ambient
doc_focus_x=0.5 doc_focus_y=0.5
default_colors "$doc_appearance"
for color in background panel accent text muted line; do
  value=$(member "$color")
  if [[ "$value" =~ ^#[0-9a-fA-F]{6}$ ]]; then printf -v "doc_$color" '%s' "$value"; fi
done
stage_document
state_staged=
start_themed_session "$name"
put_document
printf 'Preset applied: %s\n' "$name"
