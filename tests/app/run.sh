#!/usr/bin/env bash
# Runs the application test suite against a built test build of the application:
# tests/app/run.sh PATH_TO_kestro-theme-test. Starts its own virtual display and D-Bus session.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/../../scripts/node-env.sh
source "$here/../../scripts/node-env.sh"
app=$(realpath "$1")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$here"
# No test may hang the suite: each file has five minutes, the whole run fifteen. Node's bound holds
# each file as a whole, and launch.test.mjs starts the application more than a hundred times under
# memory limits, which by itself takes up to three minutes on a loaded machine.
HOME="$home" KT_APP="$app" timeout --kill-after=10 900 xvfb-run -a -s "-screen 0 1600x1000x24" \
  dbus-run-session -- node --test --test-timeout=300000 --test-concurrency=1 --test-reporter=spec app.test.mjs frame.test.mjs launch.test.mjs
