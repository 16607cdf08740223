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

# ready_checkout DIR: a checkout in DIR for the run and uninstall commands, whose set-up and build
# are done: its scripts are this checkout's, but for the set-up and the build, which do nothing,
# and its release build is this one's. DIR/bin, first on PATH, holds a virtual display that runs
# nothing, for the screenshot of the window is not what such a test is about.
ready_checkout() {
  local script
  mkdir -p "$1/scripts" "$1/build" "$1/bin"
  for script in "$root"/scripts/*; do
    case "${script##*/}" in
      install-deps.sh | build.sh)
        printf '#!/bin/sh\n' >"$1/scripts/${script##*/}"
        chmod +x "$1/scripts/${script##*/}"
        ;;
      *) ln -s "$script" "$1/scripts/" ;;
    esac
  done
  printf '#!/bin/sh\n' >"$1/bin/xvfb-run"
  chmod +x "$1/bin/xvfb-run"
  ln -s "$root/config" "$1/config"
  ln -s "$root/build/release" "$1/build/release"
}

# stand_ins DIR: in DIR, a stand-in (tests/install/stop_stand_in.sh) for every command of the
# system, for a test that stops a command at each of its calls in turn.
stand_ins() {
  local dir command
  mkdir -p "$1"
  for dir in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
    for command in "$dir"/*; do
      if [[ -f "$command" && -x "$command" && ! -e "$1/${command##*/}" ]]; then
        ln -s "$root/tests/install/stop_stand_in.sh" "$1/${command##*/}"
      fi
    done
  done
}
