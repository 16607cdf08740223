#!/bin/bash
# The registration for theme links (scripts/registration.sh) and its undoing on a small file
# system with little or no room left, for data or for new files: whatever the room, a
# registration or an undoing that fails leaves the association list byte for byte as it was, with
# its links, mode and owner, and keeps its record, so that an undoing once there is room again
# gives back everything as it was before the registration. Run as root in a private mount
# namespace:
#   unshare --mount --propagation private bash full_disk_test.sh
# Prints "passed failed" as its last line.
set -uo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source=SCRIPTDIR/../../scripts/registration.sh
source "$root/scripts/registration.sh"
tmp=$(mktemp -d)
small="$tmp/small"
mkdir "$small"
trap 'umount "$small" 2>/dev/null; rm -rf "$tmp"' EXIT
if ! mount -t tmpfs -o size=256k,nr_inodes=64,mode=755 kt-small "$small"; then
  check "a small file system can be mounted" false
  report
  exit
fi
name=site.example.handler.desktop
# The entry lies elsewhere, so that the registration copies it into the applications folder.
mkdir "$tmp/entry"
entry="$tmp/entry/$name"
printf '[Desktop Entry]\nType=Application\nName=Handler\nExec=true %%u\nMimeType=x-scheme-handler/veruriruraz;\n' \
  >"$entry"

# A list of exactly one page, 4 KiB, naming an earlier handler: with the line that names the
# entry it needs a second page.
head="# the user's own associations"$'\n'
tail=$'[Default Applications]\nx-scheme-handler/veruriruraz=old.desktop\n[Added Associations]\ntext/plain=a.desktop;\n'
padding=$(printf '%*s' $((4096 - ${#head} - ${#tail} - 3)) '' | tr ' ' x)
page_list="$head# $padding"$'\n'"$tail"

# lay SHAPE WHERE: a fresh fixture. The association list's folders lie on the small file system;
# the applications folder and the record lie there too when WHERE is "together", elsewhere when it
# is "apart". SHAPE is the list's: "linked" (a link from the configuration folder into a folder of
# dotfiles), "hard-linked" (two names of one file), "no group" (without [Default Applications])
# or "none" (no list).
lay() {
  rm -rf "${small:?}"/* "$small"/.[!.]* "$tmp/apart"
  local at="$small"
  [[ "$2" == together ]] || at="$tmp/apart"
  dotfiles="$small/dotfiles"
  config="$small/config"
  list="$config/mimeapps.list"
  apps="$at/applications"
  record="$at/own/registration"
  mkdir -p "$dotfiles" "$config" "$apps"
  printf '[Desktop Entry]\nType=Application\nName=Mine\nExec=true\n' >"$apps/mine.desktop"
  case "$1" in
    linked)
      printf '%s' "$page_list" >"$dotfiles/mimeapps.list"
      ln -s ../dotfiles/mimeapps.list "$list"
      ;;
    hard-linked)
      printf '%s' "$page_list" >"$dotfiles/mimeapps.list"
      ln "$dotfiles/mimeapps.list" "$list"
      ;;
    "no group") printf '[Added Associations]\ntext/plain=a.desktop;\n' >"$list" ;;
    none) ;;
  esac
  if [[ -e "$list" ]]; then
    chmod 640 "$list"
    chown 1234:1234 "$list"
  fi
}

# list_state: the list's folders: each path's type, link target, mode, owner, number of links and
# content.
list_state() {
  local path
  find "$dotfiles" "$config" -printf '%p %y %l %m %U:%G %n\n' | LC_ALL=C sort
  while IFS= read -r path; do md5sum "$path"; done < <(find "$dotfiles" "$config" -type f | LC_ALL=C sort)
}
# all_state: list_state, the applications folder, and whether the record is there.
all_state() {
  list_state
  ls -A "$apps"
  [[ -e "$record" ]] && echo "a record"
}

# fill WHAT ROOM: fills the small file system, then frees ROOM pages ("pages") or ROOM new files
# ("files"). unfill: frees it all again.
fill() {
  local i=0
  if [[ "$1" == pages ]]; then
    cat /dev/zero >"$small/.fill" 2>/dev/null
    truncate -s "-$(($2 * 4096))" "$small/.fill"
    [[ "$(stat -f -c %f "$small")" == "$2" ]]
  else
    while : 2>/dev/null >"$small/.fill$i"; do i=$((i + 1)); done
    for ((i = 0; i < $2; i++)); do rm -f "$small/.fill$i"; done
    [[ "$(stat -f -c %d "$small")" == "$2" ]]
  fi
}
unfill() { rm -f "$small"/.fill*; }

# A registration needs fewer than this many pages or new files.
most=20

# undo_with_room ROOM: once there is room again, an undoing succeeds and everything is as it was
# before the registration (the caller's "before"); what is not goes into the caller's "faults".
undo_with_room() {
  unfill
  unregister "$record" "$name" 2>/dev/null || faults+=" $1: the undoing with room failed"
  [[ "$(all_state)" == "$before" ]] ||
    faults+=" $1: not as before: $(diff <(echo "$before") <(all_state) | tr '\n' ' ')"
}

# try_register SHAPE WHERE WHAT: for each room from none up to the room that a registration
# needs (see fill), a registration that fails changes nothing in the list's folders, and an
# undoing once there is room again gives back everything as it was.
try_register() {
  local room done=0 faults='' before before_list
  for ((room = 0; !done && room <= most; room++)); do
    lay "$1" "$2"
    before=$(all_state)
    before_list=$(list_state)
    fill "$3" "$room" || faults+=" $room: the fixture has other room"
    if register "$entry" "$apps" "$list" "$record" 2>/dev/null; then
      done=1
    elif [[ "$(list_state)" != "$before_list" ]]; then
      faults+=" $room: the failed registration changed the list"
    fi
    undo_with_room "$room"
  done
  ((done)) || faults+=" it never succeeded"
  check "[$1, $2, $3] a registration with room for 0 to $((room - 1)) $3 fails or is undone whole:$faults" \
    test -z "$faults"
}

# try_unregister SHAPE WHERE WHAT: for each room from none up to the room that an undoing needs,
# an undoing that fails leaves the list as the registration left it (or as it was before) and
# keeps its record; once there is room again, a second undoing gives back everything as it was.
try_unregister() {
  local room done=0 faults='' before before_list registered now
  for ((room = 0; !done && room <= most; room++)); do
    lay "$1" "$2"
    before=$(all_state)
    before_list=$(list_state)
    register "$entry" "$apps" "$list" "$record" || faults+=" $room: the registration failed"
    registered=$(list_state)
    fill "$3" "$room" || faults+=" $room: the fixture has other room"
    if unregister "$record" "$name" 2>/dev/null; then
      done=1
    else
      now=$(list_state)
      [[ "$now" == "$registered" || "$now" == "$before_list" ]] ||
        faults+=" $room: the failed undoing changed the list"
      [[ -d "$record" ]] || faults+=" $room: the failed undoing lost its record"
    fi
    undo_with_room "$room"
  done
  ((done)) || faults+=" it never succeeded"
  check "[$1, $2, $3] an undoing with room for 0 to $((room - 1)) $3 finishes once there is room:$faults" \
    test -z "$faults"
}

for shape in linked hard-linked "no group" none; do
  for where in apart together; do
    for what in pages files; do
      try_register "$shape" "$where" "$what"
      try_unregister "$shape" "$where" "$what"
    done
  done
done

# A registration that is in place stays as it is: a second one needs no room.
for shape in linked "no group" none; do
  lay "$shape" together
  register "$entry" "$apps" "$list" "$record"
  registered=$(all_state)
  fill pages 0
  fill files 0
  check "[$shape] a second registration with no room left succeeds" \
    register "$entry" "$apps" "$list" "$record"
  check "[$shape] and changes nothing" test "$(all_state)" == "$registered"
  unfill
done

report
