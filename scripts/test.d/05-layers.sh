#!/usr/bin/env bash
# The layering of the native side: every include under src/ against the arrows of src/layers.txt,
# and the tests of that check.
set -euo pipefail
source "$(dirname "$0")/../lib-test.sh"
passed=0
failed=0
mkdir -p "$root/build"

log="$root/build/layers.log"
if python3 "$root/scripts/check_layers.py" >"$log" 2>&1; then
  passed=$((passed + 1))
else
  grep -v '^modules ' "$log" >&2 || true
  failed=$((failed + 1))
fi
run_counted "$root/build/layers-check-tests.log" bash "$root/tests/layers/check_layers_test.sh"

echo "layers: $passed passed, $failed failed ($(tail -n 1 "$log"))"
record "$passed" "$failed"
((failed == 0))
