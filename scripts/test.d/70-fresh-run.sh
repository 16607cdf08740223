#!/usr/bin/env bash
# The README's run command on a fresh Debian 12 root (tests/install/fresh_test.sh): whatever it
# needs and does not install fails here. First, that such a root trusts what this machine's Node
# trusts (tests/install/root_trust_test.sh).
set -euo pipefail
# shellcheck source=SCRIPTDIR/../lib-test.sh
source "$(dirname "$0")/../lib-test.sh"
passed=0
failed=0
mkdir -p "$root/build"
trust=$(mktemp -d /tmp/kt-trust-XXXXXX)
work=$(mktemp -d /tmp/kt-fresh-XXXXXX)
# The roots' mounts live in the tests' own namespaces; from here they are plain folders.
trap 'rm -rf --one-file-system "$trust" "$work"' EXIT
run_counted "$root/build/fresh-trust.log" unshare --mount --propagation private \
  bash "$root/tests/install/root_trust_test.sh" "$trust"
rm -rf --one-file-system "$trust"
log="$root/build/fresh-run.log"
run_counted "$log" unshare --mount --propagation private \
  bash "$root/tests/install/fresh_test.sh" "$work" "$root/build/fresh-screenshot.png"
echo "fresh root: $passed passed, $failed failed ($(grep -F 'run.sh on a fresh root:' "$log" || echo "log: $log"))"
record "$passed" "$failed"
((failed == 0))
