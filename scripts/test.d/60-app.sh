#!/usr/bin/env bash
# The application test suite: the test build of the application under Xvfb and a D-Bus session,
# driven through WebKitWebDriver.
set -euo pipefail
source "$(dirname "$0")/../lib-test.sh"
"$root/scripts/build.sh" release
log="$root/build/app-tests.log"
if bash "$root/tests/app/run.sh" "$root/build/release/src/shell/kestro-theme-test" >"$log" 2>&1; then
  status=0
else
  status=1
fi
passed=$(sed -nE 's/^ℹ pass ([0-9]+)$/\1/p' "$log" | tail -n 1)
failed=$(sed -nE 's/^ℹ fail ([0-9]+)$/\1/p' "$log" | tail -n 1)
passed=${passed:-0}
failed=${failed:-0}
if ((status != 0 && failed == 0)); then failed=1; fi
record "$passed" "$failed"
if ((status != 0)); then
  grep -v -E 'dbus-daemon|portal|pw\.conf|SpiRegistry|RealtimeKit|PipeWire|max threads' "$log" | tail -n 60 >&2
  echo "app: $passed passed, $failed failed (full log: $log)" >&2
  exit 1
fi
echo "app: $passed passed, $failed failed"
