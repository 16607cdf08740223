#!/bin/bash
# Starts the host's themed session with the staged active-theme document.
#   --restart-existing  restart a host that already runs
# shellcheck source=nimbrel-skin-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/nimbrel-skin-common.sh"

restart_existing=false
while (($# > 0)); do
  case "$1" in
    --restart-existing) restart_existing=true ;;
    *) usage_error "Unknown option: $1" ;;
  esac
  shift
done

[[ -f "$document" && ! -L "$document" ]] || fail "No staged theme: $document is missing."
state_load
if [[ "$state_running" == true && "$restart_existing" != true ]]; then
  fail "Kestro is already running; pass --restart-existing to restart it."
fi
theme=${state_staged:-$state_theme}
state_staged=
start_themed_session "$theme"
state_save
printf 'Themed session started: %s\n' "$theme"
