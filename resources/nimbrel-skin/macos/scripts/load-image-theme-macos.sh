#!/bin/bash
# Makes an image the host's theme; with --no-apply it only stages the image and the
# active-theme document for start-nimbrel-skin-macos.sh.
# shellcheck source=nimbrel-skin-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/nimbrel-skin-common.sh"
trap discard_staged EXIT

file='' name='' appearance='' safe_area='' task_mode='' focus_x='' focus_y=''
apply=true
while (($# > 0)); do
  option=$1
  case "$option" in
    --no-apply)
      apply=false
      shift
      continue
      ;;
    --file | --name | --appearance | --safe-area | --task-mode | --focus-x | --focus-y)
      (($# >= 2)) || usage_error "Option $option needs a value."
      value=$2
      shift 2
      ;;
    *) usage_error "Unknown option: $option" ;;
  esac
  case "$option" in
    --file) file=$value ;;
    --name) name=$value ;;
    --appearance) appearance=$value ;;
    --safe-area) safe_area=$value ;;
    --task-mode) task_mode=$value ;;
    --focus-x) focus_x=$value ;;
    --focus-y) focus_y=$value ;;
  esac
done

[[ -n "$file" ]] || usage_error "Missing --file."
[[ -n "$name" ]] || usage_error "Missing --name."
case "$appearance" in light | dark | auto) ;; *) usage_error "Invalid --appearance: $appearance" ;; esac
case "$safe_area" in left | right | center | none) ;; *) usage_error "Invalid --safe-area: $safe_area" ;; esac
case "$task_mode" in ambient | off) ;; *) usage_error "Invalid --task-mode: $task_mode" ;; esac
# The bridge writes a coordinate as the shortest decimal that reads back as it; a negative
# zero, which is within range, comes as -0.
unit_number='^(-?0(\.0+)?|0\.[0-9]+|1(\.0+)?)$'
[[ "$focus_x" =~ $unit_number ]] || usage_error "Invalid --focus-x: $focus_x"
[[ "$focus_y" =~ $unit_number ]] || usage_error "Invalid --focus-y: $focus_y"

state_load
stage_image "$file"
doc_name=$name doc_appearance=$appearance doc_safe_area=$safe_area doc_task_mode=$task_mode
doc_focus_x=$focus_x doc_focus_y=$focus_y
default_colors "$appearance"
stage_document
if [[ "$apply" == true ]]; then
  state_staged=
  start_themed_session "$name"
  done_message="Theme applied: $name"
else
  state_staged=$name
  done_message="Theme staged: $name"
fi
put_document
printf '%s\n' "$done_message"
