#!/bin/bash
# Gives Kestro its official appearance back.
#   --restore-base-theme  remove the active theme and end the themed session
#   --restart-kestro      restart the running host so that it shows the official appearance
# shellcheck source=nimbrel-skin-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/nimbrel-skin-common.sh"

restore_base=false
restart=false
while (($# > 0)); do
  case "$1" in
    --restore-base-theme) restore_base=true ;;
    --restart-kestro) restart=true ;;
    *) usage_error "Unknown option: $1" ;;
  esac
  shift
done

state_load
state_session=inactive
state_injector=false
if [[ "$restart" == true && "$state_running" == true ]]; then
  state_restarts=$((state_restarts + 1))
fi
if [[ "$restore_base" == true ]]; then
  state_theme=
  state_staged=
  change_document '' "Could not remove $document." rm -f -- "$document"
  sweep
else
  state_save
fi
printf 'Official appearance restored.\n'
