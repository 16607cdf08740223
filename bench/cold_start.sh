#!/usr/bin/env bash
# Cold-start benchmark of the application against a bare WebKitGTK window that shows a static
# snapshot of the application's first view, on a virtual display, and the compressed size of the
# embedded page files. Usage: bench/cold_start.sh [ROUNDS [LABEL=APP...]] (other builds to compare)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=SCRIPTDIR/../scripts/node-env.sh
source "$root/scripts/node-env.sh"
"$root/scripts/build.sh" release
dir="$root/build/release/src/shell"
page_dist=$(sed -nE 's/^page_dist:(.*)$/\1/p' "$dir/page_dist.txt")
"$dir/embed_page" "$root/config/shell.json" "$page_dist" \
  "$root/src/shell/bridge.js" "$root/config/icons/32x32.rgba" /dev/null | tail -n 1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
data="$home/Library/Application Support/$(tr -d '[:space:]' <"$root/config/identifier")"
HOME="$home" xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  node "$root/bench/cold_start/cold_start.mjs" "$root/build/release/src/app/kestro-theme-test" "$dir/minimal-webview" \
  "$root/build/release/src/harness/kestro-theme-ipc" "$root" "$page_dist" "$data" "${@:-9}" 2>/dev/null
