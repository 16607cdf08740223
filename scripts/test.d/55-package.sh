#!/usr/bin/env bash
# The installed application: the desktop entry's Exec key, the registration for theme links (also
# on a file system that fills up), the README's run and uninstall commands under temporary homes
# (also when a list cannot be written or a file cannot be removed), who installs missing Debian
# packages (root itself, a user through sudo), the Debian package (cpack) as lintian and its
# copyright file see it, and the package installed with apt-get into a fresh Debian root, where it
# must start and own theme links.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../lib-test.sh
source "$(dirname "$0")/../lib-test.sh"
"$root/scripts/build.sh" release
passed=0
failed=0

run_counted "$root/build/package-desktop-entry.log" bash "$root/tests/install/desktop_entry_test.sh"
run_counted "$root/build/package-association.log" bash "$root/tests/install/association_test.sh"
# The small file system that the test fills lives in its own mount namespace.
run_counted "$root/build/package-full-disk.log" unshare --mount --propagation private \
  bash "$root/tests/install/full_disk_test.sh"
# The run and uninstall commands stopped at each step and two at once, and the install into a home
# whose file system fills up.
run_counted "$root/build/package-user-stop.log" bash "$root/tests/install/user_stop_test.sh"
run_counted "$root/build/package-user-full-disk.log" unshare --mount --propagation private \
  bash "$root/tests/install/user_full_disk_test.sh"
run_counted "$root/build/package-user-install.log" bash "$root/tests/install/user_install_test.sh"
run_counted "$root/build/package-user-settings.log" bash "$root/tests/install/user_settings_test.sh"
run_counted "$root/build/package-user-retry.log" bash "$root/tests/install/user_retry_test.sh"
run_counted "$root/build/package-missing-packages.log" \
  bash "$root/tests/install/missing_packages_test.sh"

build="$root/build/release"
rm -rf "$build/package"
if (cd "$build" && cpack -G DEB) >"$root/build/package-cpack.log" 2>&1; then
  deb=$(echo "$build"/package/*.deb)
  run_counted "$root/build/package-debian.log" \
    bash "$root/tests/install/debian_files_test.sh" "$deb" "$root/build/package-lintian.log"
  work=$(mktemp -d /tmp/kt-package-XXXXXX)
  # The root's mounts live in the test's own namespace; from here they are plain folders.
  trap 'rm -rf --one-file-system "$work"' EXIT
  run_counted "$root/build/package-deb.log" unshare --mount --propagation private \
    bash "$root/tests/install/package_test.sh" "$deb" "$work" "$root/build/package-screenshot.png"
else
  tail -n 20 "$root/build/package-cpack.log" >&2
  failed=$((failed + 1))
fi

echo "package: $passed passed, $failed failed"
record "$passed" "$failed"
((failed == 0))
