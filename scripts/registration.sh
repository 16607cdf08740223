# shellcheck shell=bash
# The installed application as the desktop's handler of theme links, and its undoing (sourced by
# scripts/run.sh and scripts/uninstall.sh). What the registration changes outside the
# installation is written down in a record folder of the application's own, so that undoing it
# changes back that and nothing else: the desktop entry copied where the desktop looks for it,
# and the one line of the user's association list that names the handler of theme links. Each
# mark goes into the record before what it names is made, and the record goes only once all that
# it names is undone: an undoing that fails leaves what another one needs to finish.
# shellcheck source=SCRIPTDIR/files.sh
source "${BASH_SOURCE[0]%/*}/files.sh"

scheme_type=x-scheme-handler/veruriruraz
group_re='^\[([^]]*)\][[:blank:]]*$'

# xdg_folder NAME DEFAULT: the folder that the XDG setting NAME names, into kt_path; a value that
# is not an absolute path counts as none, and gives DEFAULT.
xdg_folder() {
  kt_path=${!1:-}
  [[ "$kt_path" == /* ]] || kt_path=$2
}

# list_read FILE: FILE's lines into kt_lines; kt_open is 1 when the last one ends without a line
# break, so that list_write gives back the same bytes.
list_read() {
  kt_lines=()
  kt_open=0
  [[ -s "$1" ]] || return 0
  mapfile -t kt_lines <"$1" || return 1
  [[ -z "$(tail -c 1 -- "$1")" ]] || kt_open=1
}

# list_write FILE RECORD: kt_lines into FILE, a list's own file (not a link to it), so that a write
# that fails or stops leaves FILE as it was, or its earlier text where the next write or undoing
# puts it back. The text is written out in full beside FILE first; it then takes FILE's place
# with FILE's mode and owner, and a link to FILE stays a link, to the new text. A FILE with more
# than one name, or whose owner cannot be kept, can only be changed in place (list_overwrite).
list_write() {
  local file=$1 text=''
  if ((${#kt_lines[@]} > 0)); then
    printf -v text '%s\n' "${kt_lines[@]}"
    ((kt_open == 0)) || text=${text%$'\n'}
  fi
  printf '%s' "$text" | write_beside "$file" || return 1
  beside "$file"
  if [[ -e "$file" ]] && { [[ "$(stat -c %h -- "$file")" != 1 ]] ||
    ! chown --reference="$file" -- "$kt_beside" 2>/dev/null; }; then
    list_overwrite "$file" "$2" "$text" && return 0
  else
    take_place "$file" && return 0
  fi
  beside "$file"
  rm -f -- "$kt_beside"
  return 1
}

# list_overwrite FILE RECORD TEXT: TEXT into FILE in place, once FILE's earlier text is kept whole
# in RECORD/list.before (written beside and renamed), for list_recover to put back should the
# write fail or stop; the text beside FILE goes first, for its room is what the text in place
# needs.
list_overwrite() {
  local file=$1 kept="$2/list.before"
  rm -f -- "$kt_beside" || return 1
  replace_file "$kept" <"$file" || return 1
  if ! printf '%s' "$3" >"$file"; then
    list_recover "$2"
    return 1
  fi
  rm -f -- "$kept"
}

# list_recover RECORD: a write of the list in place that failed or stopped left the list's
# earlier text in RECORD/list.before: it goes back before anything reads the list again.
list_recover() {
  local record=$1 list target
  [[ -f "$record/list.before" ]] || return 0
  list=$(<"$record/list") && target=$(readlink -f -- "$list") || return 1
  if ! cat -- "$record/list.before" >"$target"; then
    complain "cannot write $list; its earlier text is in $record/list.before"
    return 1
  fi
  rm -f -- "$record/list.before"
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
# it was, for dissociate: also a line that names ENTRY already, the user's own. RECORD names the
# list only once it holds all that undoing the change needs, and before the list changes.
associate() {
  local list=$1 ours="$scheme_type=$2" record=$3 target earlier=''
  if ! target=$(readlink -f -- "$list"); then
    complain "cannot follow $list to an association list"
    return 1
  fi
  if [[ -e "$target" && ! -f "$target" ]]; then
    complain "$list is not a file"
    return 1
  fi
  mkdir -p -- "$record" || return 1
  if [[ -e "$target" ]]; then
    list_read "$target" || return 1
  else
    kt_lines=()
    kt_open=0
    : >"$record/created" || return 1
  fi
  list_find
  if ((kt_at >= 0)); then
    earlier=${kt_lines[kt_at]}
    printf '%s' "$earlier" | replace_file "$record/earlier" || return 1
    kt_lines[kt_at]=$ours
  elif ((kt_group >= 0)); then
    kt_lines=("${kt_lines[@]:0:kt_group+1}" "$ours" "${kt_lines[@]:kt_group+1}")
  else
    kt_lines+=("[Default Applications]" "$ours")
    : >"$record/group" || return 1
  fi
  printf '%s' "$list" >"$record/list" || return 1
  [[ "$earlier" != "$ours" ]] || return 0
  if ! list_write "$target" "$record"; then
    complain "cannot write $list"
    return 1
  fi
}

# dissociate RECORD ENTRY: undoes associate. The line that names ENTRY goes back to what it was,
# or goes, with the group that associate added once nothing else is in it; a list that associate
# made goes once it holds nothing else. A line that names another handler by now is the user's
# later choice, and stays.
dissociate() {
  local record=$1 ours="$scheme_type=$2" list target earlier
  [[ -f "$record/list" ]] || return 0
  list_recover "$record" || return 1
  list=$(<"$record/list") || return 1
  target=$(readlink -f -- "$list") || return 0
  beside "$target"
  rm -f -- "$kt_beside" || return 1
  [[ -f "$target" ]] || return 0
  if ! list_read "$target"; then
    complain "cannot read $list"
    return 1
  fi
  list_find
  ((kt_at >= 0)) && [[ "${kt_lines[kt_at]}" == "$ours" ]] || return 0
  if [[ -f "$record/earlier" ]]; then
    earlier=$(<"$record/earlier") || return 1
    [[ "$earlier" != "$ours" ]] || return 0
    kt_lines[kt_at]=$earlier
  else
    kt_lines=("${kt_lines[@]:0:kt_at}" "${kt_lines[@]:kt_at+1}")
    if [[ -f "$record/group" ]] && ((kt_at > 0)) && default_group "${kt_lines[kt_at - 1]}" &&
      { ((kt_at == ${#kt_lines[@]})) || [[ "${kt_lines[kt_at]}" =~ $group_re ]]; }; then
      kt_lines=("${kt_lines[@]:0:kt_at-1}" "${kt_lines[@]:kt_at}")
    fi
  fi
  if [[ -f "$record/created" ]] && ((${#kt_lines[@]} == 0)) && [[ "$(stat -c %h -- "$target")" == 1 ]]; then
    if ! rm -f -- "$target"; then
      complain "cannot remove $list"
      return 1
    fi
  elif ! list_write "$target" "$record"; then
    complain "cannot write $list"
    return 1
  fi
}

# unregister RECORD ENTRY: undoes register for the desktop entry named ENTRY: the association and
# the copy of the entry. A MIME cache that is there is refreshed, and none is made; one that names
# nothing then is no different from none, and goes. Every step is tried; when one fails, RECORD
# stays, for an undoing that finishes once the cause is gone.
unregister() {
  local record=$1 name=$2 apps undone=1
  dissociate "$record/association" "$name" || undone=0
  if [[ -f "$record/apps" ]]; then
    apps=$(<"$record/apps")
    beside "$apps/$name"
    if [[ -f "$record/copy" ]] && ! { rm -f -- "$kt_beside" &&
      { [[ ! -f "$apps/$name" || -L "$apps/$name" ]] || rm -f -- "$apps/$name"; }; }; then
      complain "cannot remove $apps/$name"
      undone=0
    fi
    if [[ -e "$apps/mimeinfo.cache" ]]; then update-desktop-database -q "$apps" 2>/dev/null || true; fi
    if [[ -f "$apps/mimeinfo.cache" && ! -L "$apps/mimeinfo.cache" ]] &&
      ! grep -q '=' "$apps/mimeinfo.cache" && ! rm -f -- "$apps/mimeinfo.cache"; then
      complain "cannot remove $apps/mimeinfo.cache"
      undone=0
    fi
  fi
  if ((undone)) && ! rm -rf -- "$record"; then
    complain "cannot remove $record"
    undone=0
  fi
  ((undone))
}

# record_unrecorded RECORD LIST APPS: the record of a registration that an install made without
# keeping one: its entry where it installed it, in APPS, and its line in the association list
# LIST, with no earlier handler kept.
record_unrecorded() {
  mkdir -p -- "$1/association" &&
    printf '%s' "$2" >"$1/association/list" && printf '%s' "$3" >"$1/apps"
}

# registered RECORD ENTRY APPS LIST COPY: RECORD holds a registration of the desktop entry named
# ENTRY that is in place: in the applications folder APPS, with a copy of the entry there when
# COPY is 1, and in the association list LIST, whose line names the entry.
registered() {
  local record=$1 name=$2 apps=$3 list=$4 target
  [[ -f "$record/apps" && "$(<"$record/apps")" == "$apps" ]] || return 1
  [[ -f "$record/association/list" && "$(<"$record/association/list")" == "$list" ]] || return 1
  if (($5)); then
    [[ -f "$record/copy" && -f "$apps/$name" && ! -L "$apps/$name" ]] || return 1
  elif [[ -e "$record/copy" ]]; then
    return 1
  fi
  target=$(readlink -f -- "$list") && [[ -f "$target" ]] || return 1
  list_read "$target" || return 1
  list_find
  ((kt_at >= 0)) && [[ "${kt_lines[kt_at]}" == "$scheme_type=$name" ]]
}

# register ENTRY APPS LIST RECORD: makes the installed desktop entry ENTRY the handler of theme
# links where the desktop looks: in the applications folder APPS (a copy, unless ENTRY is there)
# with its MIME cache refreshed, and in the association list LIST. A registration that RECORD
# holds and that is in place stays as it is, but for bringing its copy of the entry up to date;
# another one is undone first, so that a second run finds the user's own handler again.
register() {
  local entry=$1 apps=$2 list=$3 record=$4 name copy=0
  name=${entry##*/}
  [[ "$(realpath -m -- "$apps")" == "$(realpath -m -- "${entry%/*}")" ]] || copy=1
  list_recover "$record/association" || return 1
  if registered "$record" "$name" "$apps" "$list" "$copy"; then
    ((copy)) && ! cmp -s -- "$entry" "$apps/$name" || return 0
    if ! replace_file "$apps/$name" <"$entry"; then
      complain "cannot write $apps/$name"
      return 1
    fi
    update-desktop-database -q "$apps" 2>/dev/null || true
    return 0
  fi
  unregister "$record" "$name" || return 1
  mkdir -p -- "$record" "$apps" "${list%/*}" || return 1
  printf '%s' "$apps" >"$record/apps" || return 1
  if ((copy)); then
    if [[ -e "$apps/$name" || -L "$apps/$name" ]]; then
      complain "$apps/$name is not ours, so theme links cannot be registered there"
      return 1
    fi
    : >"$record/copy" || return 1
    replace_file "$apps/$name" <"$entry" || return 1
  fi
  update-desktop-database -q "$apps" 2>/dev/null || true
  associate "$list" "$name" "$record/association"
}
