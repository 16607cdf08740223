#!/usr/bin/env bash
# One traced cold start of the application (needs root for perf's uprobes): where the time goes
# from the launch request to the first theme card. Usage: bench/cold_start_trace.sh [APP]
# (APP: another build of the test build to trace, the release build's by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=SCRIPTDIR/../scripts/node-env.sh
source "$root/scripts/node-env.sh"
"$root/scripts/build.sh" release
app=$(realpath "${1:-$root/build/release/src/app/kestro-theme-test}")
lib() { ldd "$app" | sed -nE "s#^\s*$1 => (\S+).*#\1#p"; }
gio=$(lib 'libgio-2.0.so.0')
gtk=$(lib 'libgtk-3.so.0')
webkit=$(lib 'libwebkit2gtk-4.1.so.0')
symbol() { printf '0x%s' "$(nm "$app" | sed -nE "s/^0*([0-9a-f]+) [Tt] $1\$/\1/p" | head -n 1)"; }
work=$(mktemp -d)
probe() { # probe NAME BINARY WHERE
  perf probe -q -x "$2" -a "kestro_start:$1=$3"
}
cleanup() {
  perf probe -q -d 'kestro_start:*' || true
  rm -rf "$work"
}
trap cleanup EXIT
probe main "$app" "$(symbol main)"
probe context "$app" "$(symbol '_ZN5shell13build_contextB5cxx11Ev')"
probe context_done "$app" "$(symbol '_ZN5shell13build_contextB5cxx11Ev')%return"
probe gtk_init "$gtk" gtk_init_check
probe gtk_init_done "$gtk" 'gtk_init_check%return'
probe register "$gio" g_application_register
probe register_done "$gio" 'g_application_register%return'
probe run "$gio" g_application_run
probe web_context "$webkit" webkit_web_context_new
probe web_context_done "$webkit" 'webkit_web_context_new%return'
probe page_scheme "$webkit" webkit_web_context_register_uri_scheme
probe automation "$webkit" webkit_web_context_set_automation_allowed
probe automation_done "$webkit" 'webkit_web_context_set_automation_allowed%return'
probe command_line "$app" "$(symbol '_ZN5shell12_GLOBAL__N_18GtkShell15on_command_lineEP13_GApplicationP24_GApplicationCommandLinePv')"
probe window "$app" "$(symbol '_ZN5shell3gtk9WebWindow6createB5cxx11EP15_GtkApplicationP17_WebKitWebContextNS1_7OptionsE')"
probe load_uri "$webkit" webkit_web_view_load_uri
probe serve "$app" "$(symbol '_ZN5shell3gtk12_GLOBAL__N_15serveEP23_WebKitURISchemeRequestPv')"
probe serve_done "$app" "$(symbol '_ZN5shell3gtk12_GLOBAL__N_15serveEP23_WebKitURISchemeRequestPv')%return"
probe ipc_call "$app" "$(symbol '_ZN5shell3gtk9WebWindow10on_messageEP25_WebKitUserContentManagerP9_JSCValueP25_WebKitScriptMessageReplyPv')"
probe ipc_answer "$webkit" webkit_script_message_reply_return_value
events=('kestro_start:*' sched:sched_process_exec)
home="$work/home"
mkdir -p "$home"
data="$home/Library/Application Support/$(tr -d '[:space:]' <"$root/config/identifier")"
HOME="$home" xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  node "$root/bench/cold_start/trace.mjs" "$app" "$root/build/release/src/harness/kestro-theme-ipc" \
  "$root" "$data" "$work" "${events[@]}" 2>/dev/null
