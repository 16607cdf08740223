#!/usr/bin/env bash
# Configures and builds one flavour of the native side: release (default), asan or fuzz.
# Usage: scripts/build.sh [release|asan|fuzz] [extra cmake arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
shift || true
dir="$root/build/$flavour"
# The release flavour optimises as a Release build does (-O3), with debug information for the
# tests' stack traces, so that the optimiser's warnings are met here before a packager meets them.
case "$flavour" in
  release) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O3 -g -DNDEBUG"
                 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O3 -g -DNDEBUG") ;;
  asan) args=(-DCMAKE_BUILD_TYPE=Debug -DKT_SANITIZE=ON -DKT_BUILD_BENCH=OFF -DKT_BUILD_APP=OFF) ;;
  fuzz) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
              -DKT_FUZZ=ON -DKT_SANITIZE=ON -DKT_BUILD_TESTS=OFF -DKT_BUILD_BENCH=OFF -DKT_BUILD_APP=OFF) ;;
  *) echo "build.sh: unknown flavour $flavour" >&2; exit 2 ;;
esac
args+=(-DKT_WERROR=ON)
log="$root/build/$flavour.log"
mkdir -p "$root/build"
if ! { cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" "$@" && cmake --build "$dir" -j "$(nproc)"; } >"$log" 2>&1; then
  tail -n 80 "$log" >&2
  echo "build.sh: $flavour build failed (full log: $log)" >&2
  exit 1
fi
