# shellcheck shell=bash
# Counted checks of the shell test scripts (sourced): each script prints "passed failed" as its
# last line through report.
passed=0
failed=0

# check WHAT COMMAND...: one check, passed when COMMAND succeeds.
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: %s\n' "$what" >&2
  fi
}

report() {
  echo "$passed $failed"
  ((failed == 0))
}
