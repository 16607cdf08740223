#!/usr/bin/env bash
# Every fuzz target replays its seed corpus under ASan and UBSan, then fuzzes for a bounded time.
set -euo pipefail
source "$(dirname "$0")/../lib-test.sh"
seconds=${KT_FUZZ_SECONDS:-20}
shopt -s nullglob
targets=("$root"/fuzz/*_fuzz.cpp)
if ((${#targets[@]} == 0)); then echo "fuzz: no targets"; exit 0; fi
"$root/scripts/build.sh" fuzz
passed=0
failed=0
for source in "${targets[@]}"; do
  name=$(basename "$source" .cpp)
  bin="$root/build/fuzz/fuzz/$name"
  corpus="$root/fuzz/corpus/$name"
  work=$(mktemp -d)
  log="$root/build/$name.log"
  mkdir -p "$corpus"
  if "$bin" -runs=0 "$corpus" >"$log" 2>&1 &&
     "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
        -artifact_prefix="$root/build/$name-" "$work" "$corpus" >>"$log" 2>&1; then
    passed=$((passed + 1))
  else
    tail -n 60 "$log" >&2
    echo "fuzz: $name failed (log: $log)" >&2
    failed=$((failed + 1))
  fi
  rm -rf "$work"
done
echo "fuzz: $passed passed, $failed failed"
record "$passed" "$failed"
((failed == 0))
