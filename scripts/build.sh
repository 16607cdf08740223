#!/usr/bin/env bash
# Configures and builds one flavour of the native side: release (default), asan or fuzz.
# Usage: scripts/build.sh [release|asan|fuzz] [extra cmake arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
shift || true
dir="$root/build/$flavour"
# debian_flag NAME: Debian's build flag NAME, as a package build gets it (hardening=+all adds
# -z now), asked in the source folder whose path -ffile-prefix-map takes out of the binaries.
debian_flag() { (cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
# The release flavour builds with Debian's flags, since it is what the run command installs and
# the Debian package carries. It optimises as a Release build does (-O3, after Debian's -O2, so
# it wins), with debug information for the tests' stack traces, so that the optimiser's warnings
# are met here before a packager meets them. CMake reads no CPPFLAGS: they join the compile flags.
case "$flavour" in
  release) ldflags=$(debian_flag LDFLAGS)
           args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
                 "-DCMAKE_C_FLAGS=$(debian_flag CPPFLAGS) $(debian_flag CFLAGS)"
                 "-DCMAKE_CXX_FLAGS=$(debian_flag CPPFLAGS) $(debian_flag CXXFLAGS)"
                 "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags"
                 "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags"
                 "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O3 -g -DNDEBUG"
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
