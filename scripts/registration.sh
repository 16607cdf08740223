# shellcheck shell=bash
# The installed application as the desktop's handler of theme links, and its undoing (sourced by
# scripts/run.sh and scripts/uninstall.sh). What the registration changes outside the
# installation is written down in a record folder of the application's own, so that undoing it
# changes back that and nothing else: the desktop entry copied where the desktop looks for it,
# the MIME cache made there, and the one line of the user's association list that names the
# handler of theme links.

scheme_type=x-scheme-handler/veruriruraz
group_re='^\[([^]]*)\][[:blank:]]*$'

# fail TEXT: the script's own complaint, for a function to return 1 after.
fail() { echo "${0##*/}: $1" >&2; }

# list_read FILE: FILE's lines into kt_lines; kt_open is 1 when the last one ends without a line
# break, so that list_write gives back the same bytes.
list_read() {
  kt_lines=()
  kt_open=0
  [[ -s "$1" ]] || return 0
  mapfile -t kt_lines <"$1" || return 1
  [[ -z "$(tail -c 1 -- "$1")" ]] || kt_open=1
}

# list_write FILE: kt_lines into FILE, in place: the inode stays, and with it the mode, the
# owner and every link to it.
list_write() {
  local i n=${#kt_lines[@]}
  {
    for ((i = 0; i < n; i++)); do
      printf '%s' "${kt_lines[i]}"
      ((i == n - 1 && kt_open)) || printf '\n'
    done
  } >"$1"
}

# default_group LINE: LINE is the header of a [Default Applications] group.
default_group() {
  local line=${1#"${1%%[![:space:]]*}"}
  [[ "$line" =~ $group_re && "${BASH_REMATCH[1]}" == "Default Applications" ]]
}

# list_find: as GLib reads kt_lines, kt_at is the index of the line that names the default
# handler of theme links (the last such key in a [Default Applications] group, wherever the
# group repeats), or -1; kt_group is the index of the first such group's header, or -1.
list_find() {
  local i line key in_group=0
  kt_at=-1
  kt_group=-1
  for i in "${!kt_lines[@]}"; do
    line=${kt_lines[i]#"${kt_lines[i]%%[![:space:]]*}"}
    if [[ "$line" =~ $group_re ]]; then
      in_group=0
      if default_group "$line"; then
        in_group=1
        ((kt_group >= 0)) || kt_group=$i
      fi
    elif ((in_group)) && [[ "$line" != \#* && "$line" == *=* ]]; then
      key=${line%%=*}
      key=${key%"${key##*[![:space:]]}"}
      [[ "$key" != "$scheme_type" ]] || kt_at=$i
    fi
  done
}

# associate LIST ENTRY RECORD: makes the desktop entry named ENTRY the default handler of theme
# links in the association list LIST, changing one line of it, through its link if it is one:
# the line that named the handler, or a new one at the head of [Default Applications], which is
# added at the end when the list has no such group. RECORD, a folder of ours, keeps the line as
# it was, for dissociate.
associate() {
  local list=$1 ours="$scheme_type=$2" record=$3 target
  if ! target=$(readlink -f -- "$list"); then
    fail "cannot follow $list to an association list"
    return 1
  fi
  if [[ -e "$target" && ! -f "$target" ]]; then
    fail "$list is not a file"
    return 1
  fi
  mkdir -p -- "$record" || return 1
  printf '%s' "$list" >"$record/list" || return 1
  if [[ -e "$target" ]]; then
    list_read "$target" || return 1
  else
    kt_lines=()
    kt_open=0
    : >"$record/created"
  fi
  list_find
  if ((kt_at >= 0)); then
    # Ours already (an install whose record is gone): there is no earlier handler to keep.
    [[ "${kt_lines[kt_at]}" != "$ours" ]] || return 0
    printf '%s' "${kt_lines[kt_at]}" >"$record/earlier" || return 1
    kt_lines[kt_at]=$ours
  elif ((kt_group >= 0)); then
    kt_lines=("${kt_lines[@]:0:kt_group+1}" "$ours" "${kt_lines[@]:kt_group+1}")
  else
    kt_lines+=("[Default Applications]" "$ours")
    : >"$record/group"
  fi
  if ! list_write "$target"; then
    fail "cannot write $list"
    return 1
  fi
}

# dissociate RECORD ENTRY: undoes associate. The line that names ENTRY goes back to what it was,
# or goes, with the group that associate added once nothing else is in it; a list that associate
# made goes once it holds nothing else. A line that names another handler by now is the user's
# later choice, and stays.
dissociate() {
  local record=$1 ours="$scheme_type=$2" list target
  [[ -f "$record/list" ]] || return 0
  list=$(<"$record/list")
  target=$(readlink -f -- "$list") && [[ -f "$target" ]] || return 0
  list_read "$target" || return 1
  list_find
  ((kt_at >= 0)) && [[ "${kt_lines[kt_at]}" == "$ours" ]] || return 0
  if [[ -f "$record/earlier" ]]; then
    kt_lines[kt_at]=$(<"$record/earlier")
  else
    kt_lines=("${kt_lines[@]:0:kt_at}" "${kt_lines[@]:kt_at+1}")
    if [[ -f "$record/group" ]] && ((kt_at > 0)) && default_group "${kt_lines[kt_at - 1]}" &&
      { ((kt_at == ${#kt_lines[@]})) || [[ "${kt_lines[kt_at]}" =~ $group_re ]]; }; then
      kt_lines=("${kt_lines[@]:0:kt_at-1}" "${kt_lines[@]:kt_at}")
    fi
  fi
  if [[ -f "$record/created" ]] && ((${#kt_lines[@]} == 0)) && [[ "$(stat -c %h -- "$target")" == 1 ]]; then
    rm -f -- "$target"
  elif ! list_write "$target"; then
    fail "cannot write $list"
    return 1
  fi
}

# unregister RECORD ENTRY: undoes register for the desktop entry named ENTRY: the association,
# the copy of the entry, and the MIME cache that register made once it names no application.
unregister() {
  local record=$1 name=$2 apps
  dissociate "$record/association" "$name" || return 1
  if [[ -f "$record/apps" ]]; then
    apps=$(<"$record/apps")
    if [[ -f "$record/copy" && -f "$apps/$name" && ! -L "$apps/$name" ]]; then
      rm -f -- "$apps/$name"
    fi
    if [[ -d "$apps" ]]; then update-desktop-database -q "$apps" 2>/dev/null || true; fi
    if [[ -f "$record/cache" && -f "$apps/mimeinfo.cache" && ! -L "$apps/mimeinfo.cache" ]] &&
      ! grep -q '=' "$apps/mimeinfo.cache"; then
      rm -f -- "$apps/mimeinfo.cache"
    fi
  fi
  rm -rf -- "$record"
}

# register ENTRY APPS LIST RECORD: makes the installed desktop entry ENTRY the handler of theme
# links where the desktop looks: in the applications folder APPS (a copy, unless ENTRY is there)
# with its MIME cache refreshed, and in the association list LIST. An earlier registration that
# RECORD holds is undone first, so that a second run finds the user's own handler again.
register() {
  local entry=$1 apps=$2 list=$3 record=$4 name cache_ours=0
  name=${entry##*/}
  if [[ -f "$record/cache" && "$(cat -- "$record/apps" 2>/dev/null)" == "$apps" ]]; then
    cache_ours=1
  fi
  unregister "$record" "$name" || return 1
  mkdir -p -- "$record" "$apps" "${list%/*}" || return 1
  printf '%s' "$apps" >"$record/apps" || return 1
  if [[ "$(realpath -m -- "$apps")" != "$(realpath -m -- "${entry%/*}")" ]]; then
    if [[ -e "$apps/$name" || -L "$apps/$name" ]]; then
      fail "$apps/$name is not ours, so theme links cannot be registered there"
      return 1
    fi
    cp -- "$entry" "$apps/$name" || return 1
    : >"$record/copy"
  fi
  if ((cache_ours)) || [[ ! -e "$apps/mimeinfo.cache" && ! -L "$apps/mimeinfo.cache" ]]; then
    : >"$record/cache"
  fi
  update-desktop-database -q "$apps" 2>/dev/null || true
  associate "$list" "$name" "$record/association"
}
