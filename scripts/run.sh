#!/usr/bin/env bash
# Installs every dependency, builds the application, installs it into ~/.local, registers it
# for theme links (veruriruraz://) where the desktop looks, checks that the desktop now hands them
# to it, and starts the installed application on the current display. Without a display it starts
# it on a virtual display, saves a screenshot of the window, prints where, and stops it.
# scripts/uninstall.sh removes the installed files and undoes the registration.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The install is for the account that runs the command: run by a user, it asks for root only to
# install Debian's packages (scripts/install-deps.sh); run through sudo, it is root's.
if ((EUID == 0)) && [[ -n "${SUDO_USER:-}" && "$SUDO_USER" != root ]]; then
  echo "run.sh: through sudo, this installs Kestro Theme for root (into $HOME/.local, with root's" \
    "theme links); to install it for $SUDO_USER, run bash scripts/run.sh as $SUDO_USER, without" \
    "sudo: it asks for root only for Debian's packages" >&2
fi
# A user's run writes in the checkout (the npm installs, the build): a file there of another
# account's, as a run as root leaves, stops it before anything is installed.
if ((EUID != 0)); then
  foreign=$(find "$root" -path "$root/.git" -prune -o ! -user "$EUID" -print -quit) || true
  if [[ -n "$foreign" ]]; then
    echo "run.sh: $foreign belongs to $(stat -c %U -- "$foreign"), not to you, and the run writes" \
      "in this checkout: give it back to you as root with chown -R $(id -un): $(printf %q "$root")," \
      "then run bash scripts/run.sh again" >&2
    exit 1
  fi
fi
# shellcheck source=SCRIPTDIR/registration.sh
source "$root/scripts/registration.sh"

# plain_path LABEL PATH CONSEQUENCE [WHY]: the absolute PATH into kt_path without repeated slashes,
# "." parts or a final slash ("" for the root), so that the install's lists spell it as the paths
# compared with them do. Refused, with a complaint that LABEL holds it, why (WHY, if given) and
# CONSEQUENCE: a ".." part, which climbs elsewhere than it seems behind a link, and a character
# that CMake's install list (";", a backslash, a line break) or a desktop entry (a control
# character) cannot hold.
plain_path() {
  local label=$1 path=$2 consequence=$3 what='' why="CMake's install list cannot hold" part
  local -a parts
  case "$path" in
    *';'*) what='";"' ;;
    *\\*) what='"\"' ;;
    *$'\n'*) what='a line break' ;;
    *$'\t'*) what='a tab' why='a desktop entry cannot hold' ;;
    *[$'\001'-$'\037'$'\177']*) what='a control character' why='a desktop entry cannot hold' ;;
  esac
  if [[ -n "$what" ]]; then
    complain "$label holds $what, which ${4:-$why}; $consequence"
    return 1
  fi
  kt_path=''
  IFS=/ read -r -a parts <<<"$path"
  for part in "${parts[@]}"; do
    case "$part" in
      '' | .) ;;
      ..)
        complain "$label has a \"..\" part, which may climb elsewhere than it seems; $consequence"
        return 1
        ;;
      *) kt_path+="/$part" ;;
    esac
  done
}

# The home folder and the XDG folders, made plain, or refused by name before anything is
# installed when the install's lists or its desktop entry could not name them as they are.
if [[ "$HOME" != /* ]]; then
  echo "run.sh: HOME is not an absolute path: $HOME" >&2
  exit 1
fi
consequence="nothing is installed into $HOME"
plain_path "the home folder's path" "$HOME" "$consequence" || exit 1
home=$kt_path
xdg_folder XDG_DATA_HOME "$home/.local/share"
plain_path XDG_DATA_HOME "$kt_path" "$consequence" "the home folder's path may not hold either" || exit 1
data_home=$kt_path
xdg_folder XDG_CONFIG_HOME "$home/.config"
plain_path XDG_CONFIG_HOME "$kt_path" "$consequence" "the home folder's path may not hold either" ||
  exit 1
config_home=$kt_path

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release

prefix="$home/.local"
log="$root/build/install.log"
id=$(tr -d '[:space:]' <"$root/config/identifier")
own="$prefix/share/$id"
apps="$data_home/applications"
list="$config_home/mimeapps.list"
stage="$own/staging"
# shellcheck source=SCRIPTDIR/installation.sh
source "$root/scripts/installation.sh"

# own_folder: makes the application's folder (see scripts/installation.sh) when there is none, and
# lists the folders made for it at once; when they cannot be listed, they go again. A run at the
# same time that listed them first listed the same ones, or more.
own_folder() {
  local dir=$own made=()
  [[ ! -d "$own" ]] || return 0
  while [[ ! -d "$dir" && "$dir" == /?* ]]; do
    made+=("$dir")
    dir=${dir%/*}
  done
  mkdir -p -- "$own" || return 1
  (set -C && printf '%s\n' "${made[@]}" >"$own/install_folders.txt") 2>/dev/null ||
    [[ -s "$own/install_folders.txt" ]] && return 0
  rm -f -- "$own/install_folders.txt"
  rmdir -- "${made[@]}"
  echo "run.sh: cannot write $own/install_folders.txt" >&2
  return 1
}
while :; do
  own_folder || exit 1
  lock_installation "$own" && break
  (($? == 1)) || exit 1
done
mark_installation "$own" "$prefix" "$list" || exit 1

# The install goes into a staging folder first, beside what it installs, on the same file system
# as a rule; a stopped run's staging goes when the next one starts.
rm -rf --one-file-system -- "$stage"
: >"$log"
if ! DESTDIR="$stage" cmake --install "$root/build/release" --prefix "$prefix" >>"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: installing into $prefix failed" >&2
  exit 1
fi
# staged FIND-TESTS...: the staged paths that FIND-TESTS choose, as the paths they install.
staged() { (cd "$stage" && find . -mindepth 1 "$@" -printf '/%P\n'); }
# The lists, for scripts/uninstall.sh, are written before what they name is made: the folders
# that the install needs and this machine lacks, with those that the registration, below, makes
# for the entry and the association list, and those that earlier runs made; the installed files
# with the prefix that their paths begin with. keep_list FILE: stdin becomes the list FILE, or the
# run ends.
keep_list() {
  replace_file "$1" && return 0
  echo "run.sh: cannot write $1" >&2
  exit 1
}
{
  staged -type d | while IFS= read -r dir; do [[ -d "$dir" ]] || printf '%s\n' "$dir"; done
  for dir in "$apps" "$config_home"; do
    while [[ ! -d "$dir" && "$dir" == /?* ]]; do
      printf '%s\n' "$dir"
      dir=${dir%/*}
    done
  done
  if [[ -f "$own/install_folders.txt" ]]; then cat -- "$own/install_folders.txt"; fi
} | LC_ALL=C sort -u | keep_list "$own/install_folders.txt"
printf '%s' "$prefix" | keep_list "$own/install_prefix"
staged ! -type d | LC_ALL=C sort | keep_list "$own/install_manifest.txt"
# Each staged file then takes its place by a rename, so that no installed file is ever seen cut;
# the files of a folder in one call.
mapfile -t folders < <(staged -type d)
mkdir -p -- "${folders[@]}"
# place FOLDER FILE...: the staged FILEs take their places in FOLDER.
place() {
  (($# == 1)) || mv -f -t "$1" -- "${@:2}" && return 0
  echo "run.sh: cannot install into $1" >&2
  exit 1
}
into=''
files=()
while IFS= read -r file; do
  if [[ "${file%/*}" != "$into" ]]; then
    place "$into" "${files[@]}"
    into=${file%/*}
    files=()
  fi
  files+=("$stage$file")
done <"$own/install_manifest.txt"
place "$into" "${files[@]}"
rm -rf --one-file-system -- "$stage"
app="$prefix/bin/kestro-theme"

# Theme links open the application through its desktop entry, named by the identifier.
entry="$prefix/share/applications/$id.desktop"
desktop-file-validate "$entry"
register "$entry" "$apps" "$list" "$own/registration" || exit 1
# The desktop's own answer, from the settings that the browsers which open theme links read.
answer=$(LC_ALL=C gio mime "$scheme_type" 2>&1 | grep -m 1 -i 'default application') || true
case "$answer" in
  *": $id.desktop") ;;
  "Default application for"*)
    echo "run.sh: the desktop opens theme links with ${answer##*: }, not $id.desktop: an association list that it reads before $list names that one" >&2
    exit 1
    ;;
  *)
    echo "run.sh: the desktop does not take $apps/$id.desktop as the handler of theme links: ${answer:-gio mime gives no answer}" >&2
    exit 1
    ;;
esac

# The application runs for as long as its user wants, so it does not hold the installation's lock.
exec {kt_lock}>&-
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec "$app" "$@"
fi

shot="$root/build/screenshot.png"
app_log="$root/build/run-app.log"
why="$root/build/run-app.why"
rm -f "$shot" "$app_log" "$why"
export KT_APP="$app" KT_SHOT="$shot" KT_ID="$id" KT_LOG="$app_log" KT_WHY="$why"
# The window carries the identifier as its class; painted, a screenshot of it shows more than a
# blank window. The wait is bounded, and ends early when the application does.
# shellcheck disable=SC2016
if ! xvfb-run -a -s "-screen 0 1280x820x24" dbus-run-session -- bash -c '
  painted() {
    xwininfo -root -tree 2>/dev/null | grep -qF "\"$KT_ID\")" &&
      import -window root "$KT_SHOT" 2>/dev/null && (($(identify -format %k "$KT_SHOT") > 100))
  }
  "$KT_APP" "$@" >"$KT_LOG" 2>&1 &
  pid=$!
  end=$((SECONDS + 30))
  until painted; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      echo "the installed application ended with status $? before it showed its window" >"$KT_WHY"
      exit 1
    fi
    if ((SECONDS >= end)); then
      echo "the installed application showed no painted window within 30 seconds" >"$KT_WHY"
      kill "$pid"
      exit 1
    fi
    sleep 0.2
  done
  # The page draws its pictures after its first paint: the screenshot is the first that the next
  # one, half a second later, no longer changes (or the last one the wait allows).
  last=
  while shot=$(identify -format %# "$KT_SHOT") && [[ "$shot" != "$last" ]] && ((SECONDS < end)); do
    last=$shot
    sleep 0.5
    import -window root "$KT_SHOT" 2>/dev/null
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true' run "$@" >/dev/null 2>&1; then
  if [[ -f "$app_log" ]]; then cat "$app_log" >&2; fi
  echo "run.sh: no display, and on a virtual one $(cat "$why" 2>/dev/null ||
    echo "the installed application could not be started")" >&2
  exit 1
fi
echo "no display: the installed application ran on a virtual display; screenshot of its window: $shot"
