#!/bin/bash
# Installs (or refreshes) the engine's copy in ~/.kestro/kestro-nimbrel-skin-studio.
#   --no-launchers  do not link the themed-session launcher into ~/.kestro/bin
#   --no-launch     do not start a themed session afterwards
# shellcheck source=nimbrel-skin-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/nimbrel-skin-common.sh"

launchers=true
launch=true
while (($# > 0)); do
  case "$1" in
    --no-launchers) launchers=false ;;
    --no-launch) launch=false ;;
    *) usage_error "Unknown option: $1" ;;
  esac
  shift
done

state_load
if [[ "$state_running" == true ]]; then
  fail "Kestro is running. Close it before installing Nimbrel Skin."
fi

mkdir -p "$host_dir"
# Copies that stopped installs left behind.
for leftover in "$host_dir"/.kestro-nimbrel-skin-studio.??????????; do
  if [[ -e "$leftover" || -L "$leftover" ]]; then
    rm -rf --one-file-system -- "$leftover" || true
  fi
done
# The copy is made in a new folder of its own beside the installed copy, which then takes the
# installed copy's name. A folder that stands at that name again by then is replaced when it is
# empty; one that holds anything makes the install fail instead of receiving the copy.
staging=$(mktemp -d -- "$host_dir/.kestro-nimbrel-skin-studio.XXXXXXXXXX") ||
  fail "Could not install Nimbrel Skin in $installed_root."
if ! { chmod -- "$(default_mode 777)" "$staging" &&
  cp -R -- "$engine_root/VERSION" "$engine_root/assets" "$engine_root/scripts" "$staging/" &&
  rm -rf -- "$installed_root" && mv -fT -- "$staging" "$installed_root"; }; then
  rm -rf -- "$staging"
  fail "Could not install Nimbrel Skin in $installed_root."
fi

if [[ "$launchers" == true ]]; then
  mkdir -p "$host_dir/bin"
  ln -sfT -- "$installed_root/scripts/start-nimbrel-skin-macos.sh" "$host_dir/bin/kestro-nimbrel-skin"
fi
if [[ "$launch" == true ]]; then
  start_themed_session "$state_theme"
  state_save
fi
printf 'Nimbrel Skin %s installed.\n' "$(tr -d '[:space:]' <"$installed_root/VERSION")"
