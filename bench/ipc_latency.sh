#!/usr/bin/env bash
# Answer time of a small call and time of a second launch, each idle and while the page saves a
# local theme with a 16 MiB image, in one run inside the application's real window on a virtual
# display. Usage: bench/ipc_latency.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=SCRIPTDIR/../scripts/node-env.sh
source "$root/scripts/node-env.sh"
"$root/scripts/build.sh" release
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME="$home" xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  node "$root/bench/ipc_latency/ipc_latency.mjs" "$root/build/release/src/app/kestro-theme-test" \
  "${1:-5}" 2>/dev/null
