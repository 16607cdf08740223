#!/usr/bin/env bash
# Removes what scripts/run.sh installed into ~/.local: the files that the install listed, the
# application's own data folder with that list, its association with theme links, and the folders
# that the install made, once they are empty.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix="$HOME/.local"
id=$(tr -d '[:space:]' <"$root/config/identifier")
own="$prefix/share/${id:?}"
manifest="$own/install_manifest.txt"
if [[ ! -f "$manifest" ]]; then
  echo "uninstall.sh: nothing installed in $prefix ($manifest is missing)" >&2
  exit 1
fi
while IFS= read -r file || [[ -n "$file" ]]; do
  rm -f -- "$file"
done <"$manifest"
# Deepest first, so that a folder's own folders go before it (an install made before the run
# command listed its folders lists none).
folders=()
if [[ -f "$own/install_folders.txt" ]]; then
  mapfile -t folders < <(LC_ALL=C sort -r "$own/install_folders.txt")
fi
rm -rf -- "$own"

# The association that the run command made: its entry leaves every association list (the
# user's other entries and associations stay), and a list left with none goes.
entry="$id.desktop"
for list in "${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list" "$prefix/share/applications/mimeapps.list"; do
  [[ -f "$list" ]] || continue
  awk -v entry="$entry" '
    /^[^[#][^=]*=/ {
      key = substr($0, 1, index($0, "=") - 1)
      value = substr($0, index($0, "=") + 1)
      n = split(value, entries, ";")
      kept = ""
      for (i = 1; i <= n; i++) {
        if (entries[i] == "" || entries[i] == entry) continue
        kept = kept (kept == "" ? "" : ";") entries[i]
      }
      if (kept != "") print key "=" kept (value ~ /;$/ ? ";" : "")
      next
    }
    { print }' "$list" >"$list.new"
  if grep -q '=' "$list.new"; then mv -- "$list.new" "$list"; else rm -f -- "$list.new" "$list"; fi
done
apps="$prefix/share/applications"
update-desktop-database -q "$apps" 2>/dev/null || true
# A refreshed cache that names no type is the one that the run command made for our entry alone.
if [[ -f "$apps/mimeinfo.cache" ]] && ! grep -q '=' "$apps/mimeinfo.cache"; then
  rm -f -- "$apps/mimeinfo.cache"
fi
# A folder that holds anything else, the user's or another program's, stays.
for folder in "${folders[@]}"; do
  rmdir -- "$folder" 2>/dev/null || true
done
echo "uninstalled from $prefix"
