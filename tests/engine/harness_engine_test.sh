#!/bin/bash
# The engine commands as the page sends them, through the IPC harness, against the shipped engine
# on a fresh machine. Usage: harness_engine_test.sh HARNESS. Prints "passed failed" last.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
harness=$1
passed=0
failed=0
HOME=$(mktemp -d /tmp/kt-harness-XXXXXX)
export HOME

# call CMD ARGS EXPECTED: one call; its answer line must equal EXPECTED.
call() { call_as equal "$@"; }

# call_like CMD ARGS PATTERN: one call; its answer line must match the pattern PATTERN.
call_like() { call_as pattern "$@"; }

call_as() {
  local how=$1 answer matched=false
  shift
  answer=$(printf '{"cmd":"%s","args":%s}\n' "$1" "$2" | "$harness" --resources "$root")
  if [[ "$how" == equal ]]; then
    [[ "$answer" == "$3" ]] && matched=true
  else
    # shellcheck disable=SC2053  # a pattern
    [[ "$answer" == $3 ]] && matched=true
  fi
  if [[ "$matched" == true ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: %s %s\n  got:      %s\n  expected: %s\n' "$1" "$2" "$answer" "$3" >&2
  fi
}

status() {
  printf '{"id":1,"resolve":{"platform":"macos","installed":%s,"session":"%s","kestroRunning":%s,"injectorAlive":%s,"themeName":"%s","detail":""}}' "$@"
}
operation() {
  printf '{"id":1,"resolve":{"action":"%s","success":%s,"confirmationRequired":%s,"message":"%s"}}' "$@"
}

call engine_status '{}' "$(status false inactive false false '')"
call apply_installed_theme '{"themeId":"midnight-ink","restartConfirmed":false}' \
  '{"id":1,"reject":{"code":"ENGINE_NOT_INSTALLED","message":"Install Nimbrel Skin before applying a theme."}}'
call install_engine '{}' "$(operation install true false 'Nimbrel Skin 引擎安装完成。')"
call engine_status '{}' "$(status true inactive false false '')"
call apply_installed_theme '{"themeId":"midnight-ink","restartConfirmed":false}' \
  "$(operation apply true false '已应用主题：午夜墨蓝')"
call engine_status '{}' "$(status true active true true '午夜墨蓝')"
call install_engine '{}' \
  "$(operation install false true '请先保存工作并关闭 Kestro，然后再次点击安装。')"
call restore_official_appearance '{"restartConfirmed":false}' \
  "$(operation restore false true '恢复官方外观需要重启 Kestro，是否继续？')"
call restore_official_appearance '{"restartConfirmed":true}' \
  "$(operation restore true false '已恢复官方外观。')"
call engine_status '{}' "$(status true inactive true false '')"
# shellcheck disable=SC2016  # the backquotes are the shell's own text
call restore_official_appearance '{}' \
  '{"id":1,"reject":"invalid args `restartConfirmed` for command `restore_official_appearance`: command restore_official_appearance missing required key restartConfirmed"}'

# An apply or a restore whose script could not save the host's state, or write the active-theme
# document, fails with the script's failure; the host's state stays as it was.
[[ "$HOME" == /tmp/kt-harness-* ]] && rm -rf "$HOME"
HOME=$(mktemp -d /tmp/kt-harness-XXXXXX)
state="$HOME/.kestro/kestro-host.state"
document="$HOME/Library/Application Support/KestroNimbrelSkinStudio/theme/theme.json"
script_failed='{"id":1,"reject":{"code":"ENGINE_OPERATION_FAILED","message":"*Could not write *"}}'
call install_engine '{}' "$(operation install true false 'Nimbrel Skin 引擎安装完成。')"
mkdir -p "$state"
call_like apply_installed_theme '{"themeId":"midnight-ink","restartConfirmed":false}' "$script_failed"
call engine_status '{}' "$(status true inactive false false '')"
call_like restore_official_appearance '{"restartConfirmed":false}' "$script_failed"
rm -rf "$state"
mkdir -p "$document"
call_like apply_installed_theme '{"themeId":"aurora-dusk","restartConfirmed":false}' "$script_failed"
call engine_status '{}' "$(status true inactive false false '')"

[[ "$HOME" == /tmp/kt-harness-* ]] && rm -rf "$HOME"
echo "$passed $failed"
((failed == 0))
