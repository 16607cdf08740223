#!/bin/sh
# A stand-in for a command on PATH (a link named as the command to this file), for the tests that
# stop the run and uninstall commands at each call of a command in turn. It counts the calls made
# through the stand-ins in KT_STOP_DIR/count (which starts at 0) and lists them in
# KT_STOP_DIR/calls. At the KT_STOP_AT-th, with the call's redirections open and before the
# command runs, it kills every process of its process group (KT_STOP_HOW "kill": the command
# under test runs in a session of its own), or makes KT_STOP_DIR/held and waits until
# KT_STOP_DIR/release is there ("hold"). Then, or otherwise, it runs the command, as found on
# KT_STOP_PATH.
PATH=$KT_STOP_PATH
name=${0##*/}
exec 9>>"$KT_STOP_DIR/count.lock"
flock 9
read -r count <"$KT_STOP_DIR/count"
count=$((count + 1))
echo "$count" >"$KT_STOP_DIR/count"
echo "$count $name" >>"$KT_STOP_DIR/calls"
exec 9>&-
if [ "$count" = "${KT_STOP_AT:-0}" ]; then
  case $KT_STOP_HOW in
    kill) kill -9 0 ;;
    hold)
      : >"$KT_STOP_DIR/held"
      until [ -e "$KT_STOP_DIR/release" ]; do sleep 0.05; done
      ;;
  esac
fi
exec "$name" "$@"
