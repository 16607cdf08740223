#!/usr/bin/env bash
# The download against a real TLS server, inside private network and mount namespaces
# (tests/download/netns.sh; needs root and unshare): the release and the sanitizer builds at once,
# each in a namespace of its own.
set -euo pipefail
source "$(dirname "$0")/../lib-test.sh"
"$root/scripts/build.sh" release
"$root/scripts/build.sh" asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
logs="$root/build/download-tests"
rm -rf "$logs"
pids=()
for flavour in release asan; do
  "$root/tests/download/netns.sh" "$root/tests/download/run_suite.sh" "$logs/$flavour" \
    "$root/build/$flavour/tests/kestro_theme_tests" >"$logs-$flavour.counts" &
  pids+=("$!")
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
passed=0
failed=0
for flavour in release asan; do
  read -r p f < <(tail -n 1 "$logs-$flavour.counts") || { p=0; f=1; }
  passed=$((passed + ${p:-0}))
  failed=$((failed + ${f:-1}))
done
echo "download: $passed passed, $failed failed (logs: $logs)"
record "$passed" "$failed"
((failed == 0 && passed > 0))
