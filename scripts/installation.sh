# shellcheck shell=bash
# What scripts/run.sh and scripts/uninstall.sh share about the installation in a home (sourced):
# its folder, the application's own, and one run or uninstall of it at a time. The folder holds
# what an uninstall needs: the lists of the installed files (install_manifest.txt), of the folders
# made for them (install_folders.txt) and the prefix that the first list's paths begin with
# (install_prefix), and the record of the registration for theme links (registration); and,
# while a run or an uninstall works, the lock (lock) and the install before it takes its place
# (staging). The mark install_format says that the lists and the record are kept so; an install
# without it kept only the first list.

# lock_installation OWN: takes the lock of the installation whose folder is OWN, for as long as
# the script runs or until it closes the descriptor kt_lock. Another run or uninstall that holds
# it is waited for: neither holds it for long, and the work asked for is then done, not refused.
# 1 when OWN's lock is no longer there once taken (an uninstall removed the folder meanwhile, and
# a run may have made it anew): the caller looks again.
lock_installation() {
  local lock="$1/lock" status
  if ! { exec {kt_lock}>>"$lock"; } 2>/dev/null; then
    [[ -d "$1" ]] || return 1
    complain "cannot open $lock"
    return 2
  fi
  flock -n -E 75 "$kt_lock"
  status=$?
  if ((status == 75)); then
    complain "another run or uninstall of $1 is under way: waiting for it to end"
    flock "$kt_lock"
    status=$?
  fi
  if ((status != 0)); then
    complain "cannot lock $lock"
    return 2
  fi
  [[ "$(stat -L -c %d:%i -- "/dev/fd/$kt_lock")" == "$(stat -c %d:%i -- "$lock" 2>/dev/null)" ]] &&
    return 0
  exec {kt_lock}>&-
  return 1
}

# mark_installation OWN PREFIX LIST: gives the installation in OWN the mark install_format. An
# install without it that installed files made its registration without a record, in the
# association list LIST and with its entry installed into PREFIX; their record, and its prefix,
# are kept first.
mark_installation() {
  [[ ! -f "$1/install_format" ]] || return 0
  if [[ -f "$1/install_manifest.txt" ]]; then
    if [[ ! -d "$1/registration" ]]; then
      record_unrecorded "$1/registration" "$3" "$2/share/applications" || return 1
    fi
    [[ -f "$1/install_prefix" ]] || printf '%s' "$2" >"$1/install_prefix" || return 1
  fi
  printf '2\n' >"$1/install_format"
}
