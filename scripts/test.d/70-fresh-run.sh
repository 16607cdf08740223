#!/usr/bin/env bash
# The README's run command on a fresh Debian 12 root (tests/install/fresh_test.sh): whatever it
# needs and does not install fails here.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../lib-test.sh
source "$(dirname "$0")/../lib-test.sh"
passed=0
failed=0
mkdir -p "$root/build"
work=$(mktemp -d /tmp/kt-fresh-XXXXXX)
# The root's mounts live in the test's own namespace; from here they are plain folders.
trap 'rm -rf --one-file-system "$work"' EXIT
log="$root/build/fresh-run.log"
run_counted "$log" unshare --mount --propagation private \
  bash "$root/tests/install/fresh_test.sh" "$work" "$root/build/fresh-screenshot.png"
echo "fresh root: $passed passed, $failed failed ($(grep -F 'run.sh on a fresh root:' "$log" || echo "log: $log"))"
record "$passed" "$failed"
((failed == 0))
