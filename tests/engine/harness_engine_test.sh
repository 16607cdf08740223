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
call() {
  local answer
  answer=$(printf '{"cmd":"%s","args":%s}\n' "$1" "$2" | "$harness" --resources "$root")
  if [[ "$answer" == "$3" ]]; then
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

[[ "$HOME" == /tmp/kt-harness-* ]] && rm -rf "$HOME"
echo "$passed $failed"
((failed == 0))
