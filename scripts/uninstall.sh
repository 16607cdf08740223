#!/usr/bin/env bash
# Removes what scripts/run.sh installed into ~/.local: the files that the install listed, and the
# application's own data folder with that list.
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
rm -rf -- "$own"
update-desktop-database -q "$prefix/share/applications" 2>/dev/null || true
echo "uninstalled from $prefix"
