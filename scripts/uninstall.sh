#!/usr/bin/env bash
# Removes what scripts/run.sh installed into ~/.local: the files that the install listed, the
# application's own data folder with that list, its registration for theme links (the line of the
# association list goes back to what it was), and the folders that the install made, once they
# are empty. A listed path that is not inside the installation's prefix is refused by name. When
# a listed file cannot be removed or the registration cannot be undone, the uninstall names it,
# does all the rest, and keeps the lists and the record of the registration, so that a second
# uninstall, once the cause is gone, finishes the job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=SCRIPTDIR/registration.sh
source "$root/scripts/registration.sh"
prefix="$HOME/.local"
id=$(tr -d '[:space:]' <"$root/config/identifier")
own="$prefix/share/${id:?}"
manifest="$own/install_manifest.txt"
if [[ ! -f "$manifest" ]]; then
  echo "uninstall.sh: nothing installed in $prefix ($manifest is missing)" >&2
  exit 1
fi
# The prefix as the install list writes it (an install made before the run command kept it has
# this one).
installed=$prefix
if [[ -f "$own/install_prefix" ]]; then installed=$(<"$own/install_prefix"); fi
refused=()
kept=()
# sound_path PATH: PATH is absolute and climbs up by no "..", so it names what it seems to.
sound_path() { [[ "$1" == /* && "$1/" != */../* ]]; }

if [[ "$installed" != /* ]]; then
  refused+=("$installed")
else
  while IFS= read -r file || [[ -n "$file" ]]; do
    [[ -n "$file" ]] || continue
    if ! sound_path "$file" || [[ "$file" != "$installed"/* ]]; then
      refused+=("$file")
    elif ! why=$(rm -f -- "$file" 2>&1); then
      kept+=("$file (${why##*: })")
    fi
  done <"$manifest"
fi
# Deepest first, so that a folder's own folders go before it (an install made before the run
# command listed its folders lists none).
folders=()
if [[ -f "$own/install_folders.txt" ]]; then
  mapfile -t folders < <(LC_ALL=C sort -r "$own/install_folders.txt")
fi

# An install made before the run command kept a record of its registration made the association
# in the default list, with no earlier handler kept.
record="$own/registration"
if [[ ! -d "$record" ]]; then
  xdg_folder XDG_CONFIG_HOME "$HOME/.config"
  mkdir -p "$record/association"
  printf '%s' "$kt_path/mimeapps.list" >"$record/association/list"
  printf '%s' "$prefix/share/applications" >"$record/apps"
fi
registered=1
unregister "$record" "$id.desktop" || registered=0
# The lists and the record stay while anything they name is left to do.
if ((registered)) && ((${#kept[@]} == 0)); then rm -rf -- "$own"; fi
# A folder that holds anything else, the user's or another program's, stays.
for folder in "${folders[@]}"; do
  if sound_path "$folder"; then
    rmdir -- "$folder" 2>/dev/null || true
  else
    refused+=("$folder")
  fi
done
if ((${#refused[@]} > 0)); then
  echo "uninstall.sh: the install lists paths outside $installed, which stay:" >&2
  printf '  %s\n' "${refused[@]}" >&2
fi
if ((${#kept[@]} > 0)); then
  echo "uninstall.sh: these installed files could not be removed:" >&2
  printf '  %s\n' "${kept[@]}" >&2
fi
if ((!registered)); then
  echo "uninstall.sh: the registration for theme links could not be undone" >&2
fi
if ((${#kept[@]} > 0 || !registered)); then
  echo "uninstall.sh: $own keeps what a second uninstall needs; run it again once the cause is gone" >&2
fi
if ((${#refused[@]} > 0 || ${#kept[@]} > 0 || !registered)); then exit 1; fi
echo "uninstalled from $prefix"
