#!/bin/bash
# What Debian asks of the package beyond installing: lintian finds no error and no executable built
# without the hardening flags; the copyright file names exactly the npm packages that the page
# bundles, each with its own licence; the changelog's latest entry is the package's version.
# Usage: debian_files_test.sh DEB LINTIAN_LOG (lintian's full output goes to LINTIAN_LOG).
# Prints "passed failed" as its last line.
set -uo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
deb=$1
lintian_log=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/content"
name=$(dpkg-deb -f "$deb" Package)
doc="$tmp/content/usr/share/doc/$name"

# absent PATTERN FILE: no line of FILE matches PATTERN.
absent() { ! grep -qE -- "$1" "$2"; }

# Informational tags too: the hardening tags are among them.
lintian --display-info "$deb" >"$lintian_log" 2>&1
check "lintian reports no error (log: $lintian_log)" absent '^E: ' "$lintian_log"
check "lintian finds every executable hardened (log: $lintian_log)" absent ' hardening-' "$lintian_log"

# The licence of each stanza that covers one bundled package, "NAME LICENCE" a line.
copyright_packages() {
  awk '/^Files:/ { name = "" }
       /^Files: web\/node_modules\/[^ ]+\/\*$/ { name = substr($2, 18, length($2) - 19) }
       /^License:/ && name != "" { print name, $2; name = "" }' "$doc/copyright" | LC_ALL=C sort
}
if (cd "$root/web" && node scripts/bundled-packages.mjs) >"$tmp/bundled" 2>"$tmp/bundled.err"; then
  LC_ALL=C sort -o "$tmp/bundled" "$tmp/bundled"
  copyright_packages >"$tmp/listed"
  check "the copyright file names exactly the bundled npm packages with their licences: $(
    diff "$tmp/bundled" "$tmp/listed" | grep '^[<>]' | tr '\n' ' ')" cmp -s "$tmp/bundled" "$tmp/listed"
else
  cat "$tmp/bundled.err" >&2
  check "the page's bundled packages can be listed" false
fi

version=$(dpkg-deb -f "$deb" Version)
latest=$(zcat "$doc/changelog.gz" 2>/dev/null | head -n 1)
check "the changelog's latest entry is version $version: $latest" \
  grep -qE "^$name \(${version//./\\.}\) " <<<"$latest"

report
