#!/usr/bin/env bash
# The application test suite: the test build of the application under Xvfb and a D-Bus session,
# driven through WebKitWebDriver; once from the release build, once from a sanitizer build of the
# application, which also runs the shell's own unit tests.
set -euo pipefail
source "$(dirname "$0")/../lib-test.sh"
"$root/scripts/build.sh" release

filter_noise() {
  grep -v -E 'dbus-daemon|portal|pw\.conf|SpiRegistry|RealtimeKit|PipeWire|max threads|^$' || true
}

total_passed=0
total_failed=0
failures=0

# suite NAME APP [env...]: runs the application suite against APP.
suite() {
  local name=$1 app=$2
  shift 2
  local log="$root/build/app-tests-$name.log"
  local status=0
  env "$@" bash "$root/tests/app/run.sh" "$app" >"$log" 2>&1 || status=1
  local passed failed
  passed=$(sed -nE 's/^ℹ pass ([0-9]+)$/\1/p' "$log" | tail -n 1)
  failed=$(sed -nE 's/^ℹ fail ([0-9]+)$/\1/p' "$log" | tail -n 1)
  passed=${passed:-0}
  failed=${failed:-0}
  if ((status != 0 && failed == 0)); then failed=1; fi
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  if ((status != 0)); then
    filter_noise <"$log" | tail -n 60 >&2
    echo "app ($name): $passed passed, $failed failed (full log: $log)" >&2
    failures=1
  fi
}

suite release "$root/build/release/src/app/kestro-theme-test"

# The sanitizer build of the application, with the page the release build embedded.
asan="$root/build/asan-app"
page=()
if [[ -d "$root/web/dist" ]]; then page=(-DKT_PAGE_DIST="$root/web/dist"); fi
if ! { cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKT_SANITIZE=ON \
         -DKT_WERROR=ON -DKT_BUILD_BENCH=OFF "${page[@]}" &&
       cmake --build "$asan" -j "$(nproc)" --target kestro_theme_shell_tests kestro-theme-test; } \
     >"$root/build/asan-app.log" 2>&1; then
  tail -n 40 "$root/build/asan-app.log" >&2
  echo "app: sanitizer build failed (full log: $root/build/asan-app.log)" >&2
  record "$total_passed" "$((total_failed + 1))"
  exit 1
fi
unit_log="$root/build/app-shell-unit-asan.log"
if "$asan/src/shell/kestro_theme_shell_tests" >"$unit_log" 2>&1; then
  total_passed=$((total_passed + $(grep -c '^\[       OK \]' "$unit_log")))
else
  tail -n 40 "$unit_log" >&2
  total_failed=$((total_failed + 1))
  failures=1
fi
# GTK and WebKit keep caches for the life of the process; leaks are not what this run looks for.
suite asan "$asan/src/app/kestro-theme-test" ASAN_OPTIONS=detect_leaks=0

record "$total_passed" "$total_failed"
if ((failures)); then
  echo "app: $total_passed passed, $total_failed failed" >&2
  exit 1
fi
echo "app: $total_passed passed, $total_failed failed"
