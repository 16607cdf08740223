#!/bin/bash
# Who installs what: with Debian packages missing, the dependency install runs apt-get itself as
# root, and through sudo as a user, after saying which packages it asks root for; where sudo is
# missing or refused it installs nothing, not the page's packages either, and names the command
# to run as root. The run command run through sudo says that it installs for root, and run by a
# user it stops before anything when the checkout holds another account's files. In a copy of the
# scripts with stand-ins for dpkg-query, apt-get, npm and node, so that nothing is installed; the
# user is nobody. Run as root. Prints "passed failed" as its last line.
set -uo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
user=65534
calls="$tmp/calls"

# The stand-ins, with the calls that install anything written to $calls. dpkg-query finds every
# package but those in KT_STUB_MISSING; sudo grants root (as a mark that apt-get records) or, as
# KT_STUB_SUDO=refuse, refuses, as sudo does to a user who may not use it.
stubs="$tmp/stubs"
sudo_stub="$tmp/sudo"
mkdir "$stubs" "$sudo_stub"
cat >"$stubs/dpkg-query" <<'STUB'
#!/bin/bash
[[ " $KT_STUB_MISSING " == *" ${*: -1} "* ]] && exit 1
printf 'install ok installed'
STUB
cat >"$stubs/apt-get" <<STUB
#!/bin/bash
echo "\$(id -u)\${KT_STUB_ROOT:+ through sudo} DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-} apt-get \$*" >>"$calls"
STUB
cat >"$sudo_stub/sudo" <<'STUB'
#!/bin/bash
if [[ "${KT_STUB_SUDO:-}" == refuse ]]; then
  echo "Sorry, user $(id -un) may not run sudo." >&2
  exit 1
fi
[[ "$1" == -v ]] && exit 0
exec env KT_STUB_ROOT=1 "$@"
STUB
cat >"$stubs/npm" <<STUB
#!/bin/bash
echo "npm \$* in \$PWD" >>"$calls"
mkdir -p node_modules
STUB
chmod 755 "$stubs"/* "$sudo_stub/sudo"
# The same commands as this PATH's, but for sudo.
no_sudo="$tmp/no-sudo"
mkdir "$no_sudo"
IFS=: read -r -a path_dirs <<<"$PATH"
for dir in "${path_dirs[@]}"; do
  for command in "$dir"/*; do
    name=${command##*/}
    if [[ "$name" != sudo && -x "$command" && ! -e "$no_sudo/$name" ]]; then
      ln -s "$command" "$no_sudo/$name"
    fi
  done
done

# new_checkout: the scripts that the commands run, and the locked packages' folders with a lock and
# the locked node, owned by the user.
checkout="$tmp/checkout"
new_checkout() {
  rm -rf "$checkout" "$calls"
  mkdir -p "$checkout/scripts/node/node_modules/.bin" "$checkout/web" "$checkout/tests/app"
  cp "$root/scripts/install-deps.sh" "$root/scripts/node-env.sh" "$root/scripts/packages.txt" \
    "$root/scripts/run.sh" "$root/scripts/registration.sh" "$checkout/scripts/"
  for dir in scripts/node web tests/app; do echo '{}' >"$checkout/$dir/package-lock.json"; done
  printf '#!/bin/sh\necho v22.0.0\n' >"$checkout/scripts/node/node_modules/.bin/node"
  chmod 755 "$checkout/scripts/node/node_modules/.bin/node"
  touch "$calls"
  chown -R "$user:$user" "$checkout" "$calls"
}
# deps AS SUDO MISSING: runs the dependency install as AS (root or user) with sudo granting,
# refusing or missing and MISSING the packages that dpkg-query does not find; sets out and status.
deps() {
  local as=() path="$sudo_stub:$stubs:$PATH"
  if [[ "$1" == user ]]; then as=(setpriv --reuid="$user" --regid="$user" --clear-groups); fi
  if [[ "$2" == missing ]]; then path="$stubs:$no_sudo"; fi
  new_checkout
  out=$("${as[@]}" env HOME="$tmp" PATH="$path" KT_STUB_SUDO="$2" KT_STUB_MISSING="$3" \
    bash "$checkout/scripts/install-deps.sh" 2>&1)
  status=$?
}
installs() { grep -c '^npm ci' "$calls"; }
apt_calls() { grep 'apt-get' "$calls"; }

# Missing packages: as root, apt-get runs itself, as it always has; as a user, through sudo.
asked='install-deps: Debian'"'"'s packages missing: xvfb dbus; asking for root (sudo) to install them'
for as in root user; do
  deps "$as" grant "dbus xvfb"
  check "[$as] ends with status 0 (status $status): $out" test "$status" -eq 0
  id=0 through=''
  if [[ "$as" == user ]]; then id=$user through=' through sudo'; fi
  want="$id$through DEBIAN_FRONTEND=noninteractive apt-get update -qq
$id$through DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb dbus"
  check "[$as] apt-get updates and installs the missing packages: $(apt_calls)" \
    test "$(apt_calls)" == "$want"
  check "[$as] the page's packages are installed after them" test "$(installs)" -eq 3
  if [[ "$as" == user ]]; then
    check "[user] it says which packages it asks root for: $out" grep -qxF "$asked" <<<"$out"
  else
    check "[root] it asks nobody: $out" test "$(grep -c . <<<"$out")" -eq 0
  fi
done

# Without root, nothing is installed, and the user learns what to do.
for sudo in refuse missing; do
  deps user "$sudo" "dbus xvfb"
  check "[sudo $sudo] ends with status 1 (status $status)" test "$status" -eq 1
  check "[sudo $sudo] it says which packages it asks root for: $out" grep -qxF "$asked" <<<"$out"
  check "[sudo $sudo] it names the command to run as root, and to run it again: $out" grep -qF \
    "apt-get update -qq && apt-get install -y -qq --no-install-recommends xvfb dbus; then run this command again as yourself" \
    <<<"$out"
  check "[sudo $sudo] nothing is installed: $(cat "$calls")" test ! -s "$calls"
done

# With every package there, a user's install asks for nothing.
deps user missing ""
check "[nothing missing] ends with status 0 (status $status): $out" test "$status" -eq 0
check "[nothing missing] without apt-get: $(apt_calls)" test -z "$(apt_calls)"
check "[nothing missing] the page's packages are installed" test "$(installs)" -eq 3

# The run command as root says whose install it is when sudo started it from a user's session,
# and only then: a home that it refuses ends it at once, after the notice.
said='this installs Kestro Theme for root (into /nowhere/a;b/.local, with root'"'"'s theme links); to install it for alice, run bash scripts/run.sh as alice, without sudo'
for sudo_user in alice root ''; do
  out=$(env SUDO_USER="$sudo_user" HOME="/nowhere/a;b" bash "$root/scripts/run.sh" 2>&1)
  if [[ "$sudo_user" == alice ]]; then
    check "[SUDO_USER=alice] says in one line whose install it is: $out" grep -qF "$said" <<<"$out"
  else
    check "[SUDO_USER=$sudo_user] says nothing of it: $out" \
      test "$(grep -cF 'this installs Kestro Theme for root' <<<"$out")" -eq 0
  fi
done

# A file of root's in a user's checkout, as a run as root leaves it: the run stops before the
# dependency install and names the file and the command that gives it back.
new_checkout
mkdir "$checkout/build"
out=$(setpriv --reuid="$user" --regid="$user" --clear-groups env HOME="$tmp" PATH="$stubs:$PATH" \
  KT_STUB_MISSING=xvfb bash "$checkout/scripts/run.sh" 2>&1)
status=$?
check "[root's file] ends with status 1 (status $status)" test "$status" -eq 1
check "[root's file] names it and the way out: $out" grep -qF \
  "run.sh: $checkout/build belongs to root, not to you, and the run writes in this checkout: give it back to you as root with chown -R nobody: $(printf %q "$checkout"), then run bash scripts/run.sh again" \
  <<<"$out"
check "[root's file] nothing is installed: $(cat "$calls")" test ! -s "$calls"

report
