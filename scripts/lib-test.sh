# shellcheck shell=bash
# Helpers for the stages of scripts/test.d (sourced, not run).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=SCRIPTDIR/node-env.sh
source "$root/scripts/node-env.sh"

# record PASSED FAILED: adds a stage's counts to the run's total.
record() {
  if [[ -n "${KT_TEST_COUNTS:-}" ]]; then echo "$1 $2" >>"$KT_TEST_COUNTS"; fi
}

# run_ctest NAME BUILD_DIR [ctest args...]: runs CTest quietly, prints its summary line.
run_ctest() {
  local name=$1 dir=$2
  shift 2
  local log="$root/build/$name-ctest.log"
  if ctest --test-dir "$dir" -j "$(nproc)" --output-on-failure "$@" >"$log" 2>&1; then
    local line
    line=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | tail -n 1)
    echo "$name: $line"
    local total
    total=$(sed -nE 's/.* out of ([0-9]+).*/\1/p' <<<"$line")
    record "${total:-0}" 0
  else
    grep -E -A 40 '(\*\*\*Failed|Failed  |Exception|\(Failed\)|\(Timeout\))' "$log" | head -n 200 >&2 || true
    local line
    line=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | tail -n 1)
    echo "$name: ${line:-ctest failed} (full log: $log)" >&2
    local failed total
    failed=$(sed -nE 's/.*, ([0-9]+) tests failed out of.*/\1/p' <<<"$line")
    total=$(sed -nE 's/.* out of ([0-9]+).*/\1/p' <<<"$line")
    record "$(( ${total:-0} - ${failed:-1} ))" "${failed:-1}"
    return 1
  fi
}

# run_counted LOG COMMAND...: runs a test script whose last line is "passed failed", into LOG;
# adds its counts to the caller's passed and failed and shows its failures.
run_counted() {
  local log=$1 ok bad
  shift
  "$@" >"$log" 2>&1 || true
  read -r ok bad < <(tail -n 1 "$log" | grep -E '^[0-9]+ [0-9]+$' || echo "0 1")
  passed=$((passed + ok))
  failed=$((failed + bad))
  if ((bad > 0)); then grep -A3 FAIL "$log" >&2 || tail -n 20 "$log" >&2; fi
}
