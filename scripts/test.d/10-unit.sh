#!/usr/bin/env bash
# Unit tests of the native side (release build).
set -euo pipefail
source "$(dirname "$0")/../lib-test.sh"
"$root/scripts/build.sh" release
run_ctest unit "$root/build/release"
