#!/usr/bin/env bash
# The shipped Nimbrel Skin engine: shellcheck of its scripts, then its own tests.
set -euo pipefail
source "$(dirname "$0")/../lib-test.sh"
engine="$root/resources/nimbrel-skin/macos"
passed=0
failed=0
if (cd "$engine/scripts" && shellcheck -x ./*.sh) && shellcheck "$root/tests/engine/shipped_engine_test.sh"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi
log="$root/build/engine-test.log"
mkdir -p "$root/build"
bash "$root/tests/engine/shipped_engine_test.sh" >"$log" 2>&1 || true
read -r ok bad < <(tail -n 1 "$log" | grep -E '^[0-9]+ [0-9]+$' || echo "0 1")
passed=$((passed + ok))
failed=$((failed + bad))
if ((failed > 0)); then grep FAIL "$log" >&2 || tail -n 20 "$log" >&2; fi
echo "engine: $passed passed, $failed failed"
record "$passed" "$failed"
((failed == 0))
