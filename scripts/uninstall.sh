#!/usr/bin/env bash
# Removes what scripts/run.sh installed into ~/.local: the files that the install listed, its
# registration for theme links (the line of the association list goes back to what it was), the
# folders that the install made, once they are empty, and last the application's own folder with
# the lists and the record that name all that. A listed path that is not inside the
# installation's prefix is refused by name. When a listed file cannot be removed or the
# registration cannot be undone, the uninstall names it, does all the rest, and keeps the lists
# and the record, so that a second uninstall, once the cause is gone, finishes the job; so does
# one after an uninstall or a run that was stopped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=SCRIPTDIR/registration.sh
source "$root/scripts/registration.sh"
# shellcheck source=SCRIPTDIR/installation.sh
source "$root/scripts/installation.sh"
prefix="$HOME/.local"
id=$(tr -d '[:space:]' <"$root/config/identifier")
own="$prefix/share/${id:?}"
while :; do
  if [[ ! -d "$own" ]]; then
    echo "uninstall.sh: nothing installed in $prefix ($own is missing)" >&2
    exit 1
  fi
  lock_installation "$own" && break
  (($? == 1)) || exit 1
done
xdg_folder XDG_CONFIG_HOME "$HOME/.config"
mark_installation "$own" "$prefix" "$kt_path/mimeapps.list" || exit 1
rm -rf --one-file-system -- "$own/staging"

refused=()
kept=()
# sound_path PATH: PATH is absolute and climbs up by no "..", so it names what it seems to.
sound_path() { [[ "$1" == /* && "$1/" != */../* ]]; }

files=()
if [[ -f "$own/install_manifest.txt" ]]; then
  installed=$(<"$own/install_prefix")
  if [[ "$installed" != /* ]]; then
    refused+=("$installed")
  else
    while IFS= read -r file || [[ -n "$file" ]]; do
      [[ -n "$file" ]] || continue
      if ! sound_path "$file" || [[ "$file" != "$installed"/* ]]; then
        refused+=("$file")
      else
        files+=("$file")
      fi
    done <"$own/install_manifest.txt"
  fi
fi
# All at once; those that stay are then named, each with its own reason.
if ((${#files[@]} > 0)) && ! rm -f -- "${files[@]}" 2>/dev/null; then
  for file in "${files[@]}"; do
    if [[ -e "$file" || -L "$file" ]] && ! why=$(rm -f -- "$file" 2>&1); then
      kept+=("$file (${why##*: })")
    fi
  done
fi
undone=1
unregister "$own/registration" "$id.desktop" || undone=0

# The folders that the install made go once empty, deepest first, so that a folder's own folders
# go before it; a folder that holds anything else, the user's or another program's, stays. The
# application's folder and those made for it go last.
folders=()
if [[ -f "$own/install_folders.txt" ]]; then
  mapfile -t folders < <(LC_ALL=C sort -r "$own/install_folders.txt")
fi
# The run command lists the application's folder, when it made it, as it spells paths.
for folder in "${folders[@]}"; do
  if [[ "$folder" -ef "$own" ]]; then own=$folder; fi
done
declare -A made=()
empty=()
for folder in "${folders[@]}"; do
  if ! sound_path "$folder"; then
    refused+=("$folder")
  elif [[ "$own/" == "$folder/"* ]]; then
    made[$folder]=1
  else
    empty+=("$folder")
  fi
done
if ((${#empty[@]} > 0)); then rmdir --ignore-fail-on-non-empty -- "${empty[@]}" 2>/dev/null || true; fi
if ((${#refused[@]} > 0)); then
  echo "uninstall.sh: the install lists paths outside ${installed:-$prefix}, which stay:" >&2
  printf '  %s\n' "${refused[@]}" >&2
fi
if ((${#kept[@]} > 0)); then
  echo "uninstall.sh: these installed files could not be removed:" >&2
  printf '  %s\n' "${kept[@]}" >&2
fi
if ((!undone)); then
  echo "uninstall.sh: the registration for theme links could not be undone" >&2
fi
if ((${#kept[@]} > 0 || !undone)); then
  echo "uninstall.sh: $own keeps what a second uninstall needs; run it again once the cause is gone" >&2
  exit 1
fi
# The application's folder, with the folders made for it that hold nothing else, goes in one
# removal: the lists that name what is left to do go only with the last of it.
top=$own
while [[ -n "${made[${top%/*}]:-}" && "$(ls -A -- "${top%/*}")" == "${top##*/}" ]]; do
  top=${top%/*}
done
rm -rf --one-file-system -- "$top"
if ((${#refused[@]} > 0)); then exit 1; fi
echo "uninstalled from $prefix"
