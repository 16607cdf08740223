#!/bin/bash
# Reports the engine's view of the host: with --json one JSON object on standard output.
# shellcheck source=nimbrel-skin-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/nimbrel-skin-common.sh"

as_json=false
while (($# > 0)); do
  case "$1" in
    --json) as_json=true ;;
    *) usage_error "Unknown option: $1" ;;
  esac
  shift
done

state_load
if [[ "$as_json" == true ]]; then
  printf '{"session":%s,"kestroRunning":%s,"injectorAlive":%s,"themeName":%s}\n' \
    "$(json_string "$state_session")" "$state_running" "$state_injector" \
    "$(json_string "$state_theme")"
else
  printf 'Kestro running: %s\nSession: %s\nInjector alive: %s\nTheme: %s\n' \
    "$state_running" "$state_session" "$state_injector" "${state_theme:-official}"
fi
