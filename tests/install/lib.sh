# shellcheck shell=bash
# Helpers of the installation tests (sourced).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../support/checks.sh
source "$root/tests/support/checks.sh"
identifier=$(tr -d '[:space:]' <"$root/config/identifier")
export link='veruriruraz://install/aurora?source=https://themes.example/aurora.json'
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
