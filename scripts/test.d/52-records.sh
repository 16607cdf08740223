#!/usr/bin/env bash
# The records the page receives: kestro-theme-ipc's answers type-checked against the page's bridge
# types (tests/contract/page_records.py), inside the download tests' namespace for the theme link.
set -euo pipefail
source "$(dirname "$0")/../lib-test.sh"
"$root/scripts/build.sh" release
passed=0
failed=0
run_counted "$root/build/page-records.log" "$root/tests/download/netns.sh" /usr/bin/python3 \
  "$root/tests/contract/page_records.py" "$root/build/release/src/harness/kestro-theme-ipc" \
  "$root/build/page-records"
echo "records: $passed passed, $failed failed (typed answers: $root/build/page-records/page_records.ts)"
record "$passed" "$failed"
((failed == 0))
