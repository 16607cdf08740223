# shellcheck shell=bash
# Helpers of the installation tests (sourced): counted checks; each test prints "passed failed"
# as its last line.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
identifier=$(tr -d '[:space:]' <"$root/config/identifier")
export link='veruriruraz://install/aurora?source=https://themes.example/aurora.json'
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

# quiet COMMAND...: runs COMMAND; its output is shown only when it fails.
quiet() {
  local out
  out=$("$@" 2>&1) && return 0
  printf '%s\n' "$out" >&2
  return 1
}

# valid_entries PREFIX: the desktop entry and the AppStream metainfo under PREFIX/share pass
# their validators.
valid_entries() {
  check "desktop-file-validate" \
    quiet desktop-file-validate "$1/share/applications/$identifier.desktop"
  check "appstreamcli validate" \
    quiet appstreamcli validate --no-net --pedantic "$1/share/metainfo/$identifier.metainfo.xml"
}

report() {
  echo "$passed $failed"
  ((failed == 0))
}
