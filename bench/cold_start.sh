#!/usr/bin/env bash
# Cold-start benchmark of the application against a bare WebKitGTK window, on a virtual display,
# and the compressed size of the embedded page files. Usage: bench/cold_start.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" release
dir="$root/build/release/src/shell"
"$dir/embed_page" "$root/config/shell.json" "$(sed -nE 's/^page_dist:(.*)$/\1/p' "$dir/page_dist.txt")" \
  "$root/src/shell/bridge.js" "$root/config/icons/32x32.rgba" /dev/null | tail -n 1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME="$home" xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  node "$root/bench/cold_start/cold_start.mjs" "$dir/kestro-theme-test" "$dir/minimal-webview" "${1:-5}" 2>/dev/null
