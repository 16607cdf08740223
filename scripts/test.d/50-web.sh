#!/usr/bin/env bash
# The page: type check, page tests (Vitest, jsdom) and a production build that must hold exactly three files.
set -euo pipefail
source "$(dirname "$0")/../lib-test.sh"
web="$root/web"
mkdir -p "$root/build"
log="$root/build/web.log"
report="$root/build/web-vitest.json"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
passed=0
failed=0

if (cd "$web" && npx tsc -p .) >"$log" 2>&1; then
  passed=$((passed + 1))
else
  cat "$log" >&2
  echo "web: type check failed" >&2
  failed=$((failed + 1))
fi

# The JSON report gives the counts; the exit status alone decides success.
if (cd "$web" && npx vitest run --reporter=json --outputFile="$report") >>"$log" 2>&1; then
  vitest_ok=1
else
  vitest_ok=0
fi
read -r tests_passed tests_failed < <(node -e '
  try { const r = require(process.argv[1]); console.log(r.numPassedTests, r.numFailedTests); }
  catch { console.log(0, 1); }' "$report")
passed=$((passed + tests_passed))
failed=$((failed + tests_failed))
if ((vitest_ok == 0)); then
  (cd "$web" && npx vitest run --reporter=default 2>&1 | grep -E -A 30 'FAIL|Error' | head -n 200) >&2 || true
  if ((tests_failed == 0)); then failed=$((failed + 1)); fi
fi

# The shell embeds exactly the document, one script and one stylesheet.
if (cd "$web" && npx vite build --outDir "$out" --emptyOutDir) >>"$log" 2>&1 &&
  files=$(cd "$out" && find . -type f | LC_ALL=C sort | tr '\n' ' ') &&
  [[ $(wc -w <<<"$files") -eq 3 && " $files" == *" ./index.html "* ]] &&
  [[ $files =~ \./assets/index-[A-Za-z0-9_-]+\.css\  && $files =~ \./assets/index-[A-Za-z0-9_-]+\.js\  ]]; then
  passed=$((passed + 1))
else
  echo "web: the page build must write index.html, one script and one stylesheet; found: ${files:-nothing} (log: $log)" >&2
  failed=$((failed + 1))
fi

echo "web: $passed passed, $failed failed"
record "$passed" "$failed"
((failed == 0))
