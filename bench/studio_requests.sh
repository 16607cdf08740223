#!/usr/bin/env bash
# Two theme covers clicked 50 ms apart in the application's real window, the first with 16 MiB of
# artwork: how many rounds end in the studio of the theme clicked last, on a virtual display.
# Usage: bench/studio_requests.sh [ROUNDS [LABEL=APP...]] (other builds of the test build to compare)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=SCRIPTDIR/../scripts/node-env.sh
source "$root/scripts/node-env.sh"
"$root/scripts/build.sh" release
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
data="$home/Library/Application Support/$(tr -d '[:space:]' <"$root/config/identifier")"
HOME="$home" xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  node "$root/bench/studio_requests/studio_requests.mjs" "$data" "${1:-8}" \
  "application=$root/build/release/src/app/kestro-theme-test" "${@:2}" 2>/dev/null
