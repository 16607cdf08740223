#!/bin/bash
# The registration for theme links (scripts/registration.sh) on association lists of every shape:
# it changes one line, GLib then names the entry as the handler, a second registration leaves the
# same bytes, and the undoing gives back the list's bytes and mode. Prints "passed failed" as its
# last line.
set -uo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source=SCRIPTDIR/../../scripts/registration.sh
source "$root/scripts/registration.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
apps="$tmp/data/applications"
config="$tmp/config"
list="$config/mimeapps.list"
record="$tmp/record"
name=site.example.handler.desktop
entry="$apps/$name"
ours="x-scheme-handler/veruriruraz=$name"
mkdir -p "$apps" "$config"
printf '[Desktop Entry]\nType=Application\nName=Handler\nExec=true %%u\nMimeType=x-scheme-handler/veruriruraz;\n' \
  >"$entry"

handler() {
  env -u XDG_DATA_DIRS -u XDG_CONFIG_DIRS -u XDG_CURRENT_DESKTOP XDG_DATA_HOME="$tmp/data" \
    XDG_CONFIG_HOME="$config" LC_ALL=C gio mime x-scheme-handler/veruriruraz 2>&1 | head -n 1
}
is_handler() { [[ "$(handler)" == *": $name" ]]; }
# holds TEXT: the list's bytes are TEXT's.
holds() { cmp -s <(printf '%s' "$1") "$list"; }

# try NAME BEFORE AFTER: the list BEFORE becomes AFTER, and comes back.
try() {
  printf '%s' "$2" >"$list"
  chmod 640 "$list"
  chown 1234:5678 "$list"
  check "[$1] registers" register "$entry" "$apps" "$list" "$record"
  check "[$1] changes one line: $(cat -A "$list")" holds "$3"
  check "[$1] GLib names the entry: $(handler)" is_handler
  check "[$1] registers again" register "$entry" "$apps" "$list" "$record"
  check "[$1] the same bytes after the second time: $(cat -A "$list")" holds "$3"
  check "[$1] unregisters" unregister "$record" "$name"
  check "[$1] gives back the list: $(cat -A "$list")" holds "$2"
  check "[$1] with its mode and owner" [ "$(stat -c %a:%u:%g "$list")" == 640:1234:5678 ]
}

da='[Default Applications]'
try "no group, with a final line break" $'[Added Associations]\ntext/plain=a.desktop;\n' \
  $'[Added Associations]\ntext/plain=a.desktop;\n'"$da"$'\n'"$ours"$'\n'
try "no group, without a final line break" '# mine' $'# mine\n'"$da"$'\n'"$ours"
try "an empty list" '' "$da"$'\n'"$ours"$'\n'
try "the group without the key" "$da"$'\ntext/plain=a.desktop\n' \
  "$da"$'\n'"$ours"$'\ntext/plain=a.desktop\n'
try "the group's header as the last line, unended" "$da" "$da"$'\n'"$ours"
try "the key commented out" "$da"$'\n#x-scheme-handler/veruriruraz=old.desktop\n' \
  "$da"$'\n'"$ours"$'\n#x-scheme-handler/veruriruraz=old.desktop\n'
try "the key in another group only" $'[Added Associations]\nx-scheme-handler/veruriruraz=o.desktop;\n' \
  $'[Added Associations]\nx-scheme-handler/veruriruraz=o.desktop;\n'"$da"$'\n'"$ours"$'\n'
# GLib reads a repeated group as one, and the last of a repeated key: that line is the handler.
try "the key twice in a repeated group, spaced" \
  "$da"$'\nx-scheme-handler/veruriruraz=first.desktop\n[Added Associations]\n '"$da"$'\n  x-scheme-handler/veruriruraz = b\\s;;c.desktop;\ntext/x-empty=\n' \
  "$da"$'\nx-scheme-handler/veruriruraz=first.desktop\n[Added Associations]\n '"$da"$'\n'"$ours"$'\ntext/x-empty=\n'

# A line that names the entry already is the user's own, and stays; the line of an install that
# kept no record of its registration, once recorded as such, goes.
printf '%s\n' "$da" "$ours" >"$list"
register "$entry" "$apps" "$list" "$record"
check "[ours already] unregisters" unregister "$record" "$name"
check "[ours already] the user's line stays: $(cat -A "$list")" holds "$da"$'\n'"$ours"$'\n'
record_unrecorded "$record" "$list" "$apps"
check "[unrecorded] registers, in place" register "$entry" "$apps" "$list" "$record"
check "[unrecorded] and keeps no earlier line" test ! -e "$record/association/earlier"
check "[unrecorded] unregisters" unregister "$record" "$name"
check "[unrecorded] the line goes: $(cat -A "$list")" holds "$da"$'\n'

# A list that the registration made goes with it, unless the user has written into it since.
rm -f "$list"
check "[made] registers" register "$entry" "$apps" "$list" "$record"
check "[made] a list with the group and the line" holds "$da"$'\n'"$ours"$'\n'
check "[made] unregisters" unregister "$record" "$name"
check "[made] the list is gone" test ! -e "$list"
register "$entry" "$apps" "$list" "$record"
printf 'text/plain=a.desktop\n' >>"$list"
check "[made, then written] unregisters" unregister "$record" "$name"
check "[made, then written] the user's line stays: $(cat -A "$list")" holds "$da"$'\ntext/plain=a.desktop\n'

# A handler that the user chose after the registration stays the user's.
printf '%s\n' "$da" 'x-scheme-handler/veruriruraz=old.desktop' >"$list"
register "$entry" "$apps" "$list" "$record"
sed -i "s|^$ours\$|x-scheme-handler/veruriruraz=newer.desktop|" "$list"
check "[chosen since] unregisters" unregister "$record" "$name"
check "[chosen since] the later choice stays" holds "$da"$'\nx-scheme-handler/veruriruraz=newer.desktop\n'

# A list with a second name is written in place; a write cut off there (the process killed) left
# the earlier text in the record, and the next registration or undoing puts it back first.
before=$'[Added Associations]\ntext/plain=a.desktop;\n'
for cut in registering undoing; do
  printf '%s' "$before" >"$list"
  ln -f "$list" "$tmp/second-name"
  register "$entry" "$apps" "$list" "$record"
  if [[ "$cut" == registering ]]; then
    printf '%s' "$before" >"$record/association/list.before"
    truncate -s 5 "$list"
    check "[cut off while $cut] registers" register "$entry" "$apps" "$list" "$record"
    check "[cut off while $cut] the earlier text with the line: $(cat -A "$list")" \
      holds "$before$da"$'\n'"$ours"$'\n'
  else
    cp "$list" "$record/association/list.before"
    truncate -s 5 "$list"
  fi
  check "[cut off while $cut] unregisters" unregister "$record" "$name"
  check "[cut off while $cut] gives back the list: $(cat -A "$list")" holds "$before"
  check "[cut off while $cut] through its second name" cmp -s "$list" "$tmp/second-name"
  rm -f "$tmp/second-name"
done

# The registration and its undoing killed at each call of a command in turn (see
# stop_stand_in.sh), for a list with a second name that names an earlier handler or the entry by
# the user's own hand: a registration and an undoing then give back the list as it was.
stand_ins "$tmp/stand-ins"
# stopped N COMMAND...: COMMAND, a function of scripts/registration.sh, in a session of its own,
# killed at the N-th call; sets calls.
stopped() {
  local at=$1
  shift
  rm -rf "$tmp/stop"
  mkdir "$tmp/stop"
  echo 0 >"$tmp/stop/count"
  # shellcheck disable=SC2016 # expanded by the inner shell
  : "$(setsid -w env PATH="$tmp/stand-ins:$PATH" KT_STOP_PATH="$PATH" KT_STOP_DIR="$tmp/stop" \
    KT_STOP_AT="$at" KT_STOP_HOW=kill /bin/bash -c 'source "$1" && shift && "$@"' stopped \
    "$root/scripts/registration.sh" "$@" 2>&1)"
  read -r calls <"$tmp/stop/count"
}
for line in "x-scheme-handler/veruriruraz=old.desktop" "$ours"; do
  before="$da"$'\n'"$line"$'\n'
  for what in register unregister; do
    faults=''
    for ((n = 1; ; n++)); do
      rm -rf "$record"
      printf '%s' "$before" >"$list"
      ln -f "$list" "$tmp/second-name"
      if [[ "$what" == register ]]; then
        stopped "$n" register "$entry" "$apps" "$list" "$record"
      else
        register "$entry" "$apps" "$list" "$record"
        stopped "$n" unregister "$record" "$name"
      fi
      ((calls >= n)) || break
      if [[ "$what" == unregister ]] && ! unregister "$record" "$name" 2>/dev/null; then
        faults+=" $n: the undoing after it failed;"
      fi
      register "$entry" "$apps" "$list" "$record" 2>/dev/null || faults+=" $n: the registration failed;"
      unregister "$record" "$name" 2>/dev/null || faults+=" $n: the undoing failed;"
      holds "$before" && cmp -s "$list" "$tmp/second-name" ||
        faults+=" $n ($(sed -n "${n}s/^[0-9]* //p" "$tmp/stop/calls")): $(cat -A "$list");"
    done
    check "[${line#*=}, $what stopped at each of its $((n - 1)) calls] the list comes back:$faults" \
      test -z "$faults"
  done
done
rm -f "$tmp/second-name"

# A list that is not a file is not written, and the registration says so.
rm -f "$list"
mkdir "$list"
refused() { ! register "$entry" "$apps" "$list" "$record" 2>/dev/null; }
check "[not a file] the registration fails" refused
rmdir "$list"

report
