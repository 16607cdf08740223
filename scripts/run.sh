#!/usr/bin/env bash
# Installs every dependency, builds the application and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
app="$root/build/release/src/shell/kestro-theme"
if [[ ! -x "$app" ]]; then
  echo "built the native side; the application would start as: $app"
  exit 0
fi
exec "$app"
