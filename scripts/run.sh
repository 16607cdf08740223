#!/usr/bin/env bash
# Installs every dependency, builds the application, registers it for theme links
# (veruriruraz://) and starts it on the current display. Without a display it starts it on a
# virtual display, saves a screenshot of the window, prints where, and stops it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
app="$root/build/release/src/shell/kestro-theme"

# Theme links open the application through a freedesktop desktop entry for the user.
apps_dir="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps_dir"
sed -e "s|@EXEC@|$app|" -e "s|@ICON@|$root/config/icons/128x128.png|" \
  "$root/config/kestro-theme.desktop.in" >"$apps_dir/kestro-theme.desktop"
desktop-file-validate "$apps_dir/kestro-theme.desktop"
update-desktop-database -q "$apps_dir" 2>/dev/null || true
xdg-mime default kestro-theme.desktop x-scheme-handler/veruriruraz 2>/dev/null || true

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
echo "no display: the application ran on a virtual display; screenshot of its window: $shot"
