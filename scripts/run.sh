#!/usr/bin/env bash
# Installs every dependency, builds the application, installs it into ~/.local, registers it
# there for theme links (veruriruraz://) and starts the installed application on the current
# display. Without a display it starts it on a virtual display, saves a screenshot of the window,
# prints where, and stops it. scripts/uninstall.sh removes the installed files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release

prefix="$HOME/.local"
log="$root/build/install.log"
if ! cmake --install "$root/build/release" --prefix "$prefix" >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: installing into $prefix failed" >&2
  exit 1
fi
app="$prefix/bin/kestro-theme"
id=$(tr -d '[:space:]' <"$root/config/identifier")
# The list of installed files stays with the installation, for scripts/uninstall.sh.
cp "$root/build/release/install_manifest.txt" "$prefix/share/$id/install_manifest.txt"

# Theme links open the application through its desktop entry, named by the identifier.
apps_dir="$prefix/share/applications"
desktop-file-validate "$apps_dir/$id.desktop"
# The entry that this script once wrote, pointing into the build folder.
rm -f "$apps_dir/kestro-theme.desktop"
update-desktop-database -q "$apps_dir" 2>/dev/null || true
xdg-mime default "$id.desktop" x-scheme-handler/veruriruraz 2>/dev/null || true

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec "$app" "$@"
fi

shot="$root/build/screenshot.png"
export KT_APP="$app" KT_SHOT="$shot"
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x820x24" dbus-run-session -- bash -c '
  "$KT_APP" "$@" 2>/dev/null &
  pid=$!
  sleep 4
  import -window root "$KT_SHOT"
  kill "$pid"
  wait "$pid" 2>/dev/null || true' run "$@" >/dev/null 2>&1
echo "no display: the installed application ran on a virtual display; screenshot of its window: $shot"
