#!/usr/bin/env bash
# The shipped Nimbrel Skin engine: shellcheck of its scripts, its own tests, and the engine
# commands through the IPC harness against it.
set -euo pipefail
source "$(dirname "$0")/../lib-test.sh"
engine="$root/resources/nimbrel-skin/macos"
passed=0
failed=0
mkdir -p "$root/build"

if (cd "$engine/scripts" && shellcheck -x ./*.sh) &&
   shellcheck -x "$root"/tests/engine/*.sh; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

run_counted "$root/build/engine-scripts.log" bash "$root/tests/engine/shipped_engine_test.sh"
run_counted "$root/build/engine-stops.log" bash "$root/tests/engine/stopped_apply_test.sh"
"$root/scripts/build.sh" release
run_counted "$root/build/engine-harness.log" bash "$root/tests/engine/harness_engine_test.sh" \
  "$root/build/release/src/harness/kestro-theme-ipc"

echo "engine: $passed passed, $failed failed"
record "$passed" "$failed"
((failed == 0))
