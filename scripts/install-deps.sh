#!/usr/bin/env bash
# Installs every dependency: Debian packages with apt-get, the page's packages with npm.
# Idempotent and quiet on success. Only Debian's packages need root: run by a user, it asks for
# root through sudo for apt-get alone, and only when a package is missing; everything else it
# writes (the npm installs in the checkout) stays the user's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# shellcheck source=SCRIPTDIR/node-env.sh
source "$root/scripts/node-env.sh"
# The machine's own tools, without the locked Node.
system_path=$(tr ':' '\n' <<<"$PATH" | grep -vxF "$kt_node_bin" | paste -sd :)

mapfile -t packages < <(grep -v -e '^#' -e '^$' "$root/scripts/packages.txt")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The machine's npm installs the locked one (scripts/node-env.sh).
if ! PATH=$system_path command -v npm >/dev/null 2>&1; then missing+=(npm); fi
if ((${#missing[@]})); then
  update=(apt-get update -qq)
  install=(apt-get install -y -qq --no-install-recommends "${missing[@]}")
  # apt-get's output goes to the log: no question may wait for an answer there.
  as_root=(env DEBIAN_FRONTEND=noninteractive)
  if ((EUID != 0)); then
    echo "install-deps: Debian's packages missing: ${missing[*]}; asking for root (sudo) to install them" >&2
    # Without root nothing is installed, the page's packages neither.
    if ! command -v sudo >/dev/null 2>&1 || ! sudo -v; then
      echo "install-deps: no root through sudo, so nothing was installed; install the packages as" \
        "root with: ${update[*]} && ${install[*]}; then run this command again as yourself" >&2
      exit 1
    fi
    as_root=(sudo DEBIAN_FRONTEND=noninteractive)
  fi
  if ! { "${as_root[@]}" "${update[@]}" && "${as_root[@]}" "${install[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps: apt-get failed" >&2
    exit 1
  fi
fi

# npm_install DIR WHAT: installs DIR's locked packages, unless its stamp says that this lock was
# installed completely by this node on this machine. An install under another node differs (npm
# leaves out the native packages that node cannot load), and one cut short is incomplete: the stamp
# goes before an install starts and is written only after it succeeded, so a re-run repairs both.
npm_install() {
  local dir=$1 what=$2 want
  local stamp="$dir/node_modules/.kt-install-stamp"
  want="$(sha256sum <"$dir/package-lock.json" | cut -d ' ' -f 1) node $(node --version) $(uname -sm)"
  if [[ -f "$stamp" && "$(cat "$stamp")" == "$want" ]]; then return 0; fi
  rm -f "$stamp"
  if ! (cd "$dir" && npm ci --no-audit --no-fund "${@:3}") >"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps: npm ci failed for $what" >&2
    exit 1
  fi
  echo "$want" >"$stamp"
}

# The locked Node and npm, installed by the machine's own npm (Debian's, on a fresh machine).
PATH=$system_path npm_install "$root/scripts/node" "the locked Node (scripts/node)"
if [[ ! -x "$kt_node_bin/node" ]]; then
  echo "install-deps: the page's tool chain needs Node $kt_node_needs or newer; the one locked in" \
    "scripts/node is published for Linux on x64 only, and this machine is $(uname -sm)" >&2
  exit 1
fi
node_check

# The page's packages and the application tests' WebDriver client. Engine-strict: a package that
# does not support this node stops the install instead of failing later in the build.
npm_install "$root/web" "the page" --engine-strict
npm_install "$root/tests/app" "the application tests" --engine-strict
