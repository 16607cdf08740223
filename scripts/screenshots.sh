#!/usr/bin/env bash
# Makes the README's pictures of the window anew: docs/library.png, docs/studio.png and
# docs/settings.png, from the application's test build at its window's default size, with a few
# themes planted in a home of its own, driven through WebKitWebDriver on a virtual display
# (scripts/screenshots.mjs). optipng, where it is installed, makes them smaller without loss.
# Usage: scripts/screenshots.sh [DIR]   (another folder for the pictures than docs/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=SCRIPTDIR/node-env.sh
source "$root/scripts/node-env.sh"
"$root/scripts/build.sh" release
out=$(realpath -m -- "${1:-$root/docs}")
mkdir -p -- "$out"
home=$(mktemp -d)
trap 'rm -rf -- "$home"' EXIT
data="$home/Library/Application Support/$(tr -d '[:space:]' <"$root/config/identifier")"
log="$root/build/screenshots.log"
if ! HOME="$home" xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  node "$root/scripts/screenshots.mjs" "$root/build/release/src/app/kestro-theme-test" \
  "$root/build/release/src/harness/kestro-theme-ipc" "$root" "$data" "$out" >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "screenshots: failed (full log: $log)" >&2
  exit 1
fi
shots=("$out/library.png" "$out/studio.png" "$out/settings.png")
if command -v optipng >/dev/null; then optipng -quiet -o7 -strip all -- "${shots[@]}"; fi
ls -l -- "${shots[@]}"
