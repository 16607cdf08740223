#!/usr/bin/env bash
# A FIFO at the installed engine copy's VERSION against the blocking pool: 100 engine status calls,
# then one listing of the library, through the IPC harness, stopped after 20 s. Prints how many of
# the 101 calls answered and in what time.
# Usage: bench/engine_fifo_pool.sh [HARNESS] (default: the release build's kestro-theme-ipc)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ipc=${1:-$root/build/release/src/harness/kestro-theme-ipc}
home=$(mktemp -d)
installed="$home/.kestro/kestro-nimbrel-skin-studio"
cleanup() {
  # Lets a reader still stuck in opening the FIFO go before the directory is removed.
  if [[ -p "$installed/VERSION" ]]; then timeout 1 bash -c "exec 3<>'$installed/VERSION'" || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
mkdir -p "$installed"
cp -r "$root/resources/nimbrel-skin/macos/." "$installed/"
rm "$installed/VERSION"
mkfifo "$installed/VERSION"
{
  for _ in $(seq 100); do echo '{"cmd":"engine_status"}'; done
  echo '{"cmd":"list_installed_themes"}'
} >"$home/in"
start=$(date +%s.%N)
HOME="$home" timeout 20 "$ipc" --resources "$root" <"$home/in" >"$home/out"
status=$?
end=$(date +%s.%N)
printf 'harness exit %d after %.3f s; %d of 101 calls answered; listing answered: %d; %d engine status answers say not installed\n' \
  "$status" "$(bc <<<"$end - $start")" "$(wc -l <"$home/out")" "$(grep -c '"id":101,' "$home/out")" \
  "$(grep -c '"installed":false' "$home/out")"
