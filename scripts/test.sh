#!/usr/bin/env bash
# Installs every dependency, builds everything and runs every test suite: the stages in
# scripts/test.d run in name order; each prints one summary line and records its counts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
export KT_TEST_COUNTS
KT_TEST_COUNTS=$(mktemp)
trap 'rm -f "$KT_TEST_COUNTS"' EXIT
status=0
for stage in "$root"/scripts/test.d/*.sh; do
  if ! bash "$stage"; then
    echo "stage $(basename "$stage" .sh) failed" >&2
    status=1
  fi
done
read -r passed failed < <(awk '{p+=$1; f+=$2} END {print p+0, f+0}' "$KT_TEST_COUNTS")
if ((status != 0 && failed == 0)); then failed=1; fi
echo "total: $passed passed, $failed failed"
exit "$status"
