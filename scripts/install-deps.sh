#!/usr/bin/env bash
# Installs every dependency: Debian packages with apt-get, the page's packages with npm.
# Idempotent and quiet on success.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

mapfile -t packages < <(grep -v -e '^#' -e '^$' "$root/scripts/packages.txt")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps: apt-get failed" >&2
    exit 1
  fi
fi

if [[ -f "$root/web/package-lock.json" ]]; then
  stamp="$root/web/node_modules/.kt-lock-stamp"
  if [[ ! -f "$stamp" ]] || ! cmp -s "$root/web/package-lock.json" "$stamp"; then
    if ! (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error) >"$log" 2>&1; then
      cat "$log" >&2
      echo "install-deps: npm ci failed" >&2
      exit 1
    fi
    cp "$root/web/package-lock.json" "$stamp"
  fi
fi

# The application tests' WebDriver client.
app_tests="$root/tests/app"
stamp="$app_tests/node_modules/.kt-lock-stamp"
if [[ ! -f "$stamp" ]] || ! cmp -s "$app_tests/package-lock.json" "$stamp"; then
  if ! (cd "$app_tests" && npm ci --no-audit --no-fund --loglevel=error) >"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps: npm ci failed for the application tests" >&2
    exit 1
  fi
  cp "$app_tests/package-lock.json" "$stamp"
fi
