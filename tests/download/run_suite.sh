#!/usr/bin/env bash
# Inside netns.sh: runs the download tests of one test binary, the two 30-second stall tests each in
# a process of their own beside the rest, and prints "PASSED FAILED" counts on its last line.
# Usage: run_suite.sh LOG_DIR TEST_BINARY
set -uo pipefail
logs=$1
shift
mkdir -p "$logs"
pids=()
names=()
binary=$1
for filter in 'DownloadStall.BodyThatOutlastsTheTimeLimit' 'DownloadStall.ServerThatNeverAnswers' \
              'Download*:-DownloadStall.*'; do
  name=${filter%%:*}
  name=${name//[^A-Za-z0-9.-]/_}
  "$binary" --gtest_filter="$filter" >"$logs/$name.log" 2>&1 &
  pids+=("$!")
  names+=("$name")
done
passed=0
failed=0
for i in "${!pids[@]}"; do
  log="$logs/${names[$i]}.log"
  wait "${pids[$i]}"
  status=$?
  ok=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p' "$log" | tail -n 1)
  bad=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below.*/\1/p' "$log" | tail -n 1)
  if ((status != 0)) && [[ -z "$bad" ]]; then bad=1; fi
  passed=$((passed + ${ok:-0}))
  failed=$((failed + ${bad:-0}))
  if ((status != 0)); then
    grep -E -B 2 -A 20 '^\[  FAILED  \]|ERROR: AddressSanitizer|runtime error' "$log" | head -n 120 >&2
    echo "download suite: ${names[$i]} failed (log: $log)" >&2
  fi
done
echo "$passed $failed"
