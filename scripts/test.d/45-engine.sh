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
   shellcheck "$root"/tests/engine/*.sh; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

# run_counted NAME COMMAND...: a test script whose last line is "passed failed".
run_counted() {
  local name=$1 log="$root/build/engine-$1.log" ok bad
  shift
  "$@" >"$log" 2>&1 || true
  read -r ok bad < <(tail -n 1 "$log" | grep -E '^[0-9]+ [0-9]+$' || echo "0 1")
  passed=$((passed + ok))
  failed=$((failed + bad))
  if ((bad > 0)); then grep -A3 FAIL "$log" >&2 || tail -n 20 "$log" >&2; fi
}

run_counted scripts bash "$root/tests/engine/shipped_engine_test.sh"
"$root/scripts/build.sh" release
run_counted harness bash "$root/tests/engine/harness_engine_test.sh" \
  "$root/build/release/src/harness/kestro-theme-ipc"

echo "engine: $passed passed, $failed failed"
record "$passed" "$failed"
((failed == 0))
