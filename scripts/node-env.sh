# shellcheck shell=bash
# The Node and npm that build and test the page: the versions locked in scripts/node, which
# scripts/install-deps.sh installs from the npm registry, so that every machine builds the page
# with the same ones whatever its own node is. Sourced by every script that runs node, npm or
# npx, it puts them first on PATH. Run, `bash scripts/node-env.sh COMMAND...` checks the version
# and runs COMMAND with them; the build runs the page's build so, which leaves no tool's path in a
# build folder's configuration.
kt_node_bin="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/node/node_modules/.bin"
# The page's tool chain (Vite, Rolldown, Vitest, jsdom) needs this Node or a newer one.
kt_node_needs=20.19.0
case ":$PATH:" in
  *":$kt_node_bin:"*) ;;
  *) export PATH="$kt_node_bin:$PATH" ;;
esac
# The official binary trusts only the authorities it carries, Debian's node the machine's store:
# a network that re-signs TLS (a company proxy) is trusted through the machine's store alone.
if [[ -z "${NODE_EXTRA_CA_CERTS:-}" && -r /etc/ssl/certs/ca-certificates.crt ]]; then
  export NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
fi
# npm reads the machine's own settings (/etc/npmrc: registry, certificates) only when it is
# installed under /usr; this one is not.
if [[ -z "${npm_config_globalconfig:-}" && -r /etc/npmrc ]]; then
  export npm_config_globalconfig=/etc/npmrc
fi

# node_check: the node on PATH is one the page's tool chain supports; otherwise names the version
# it needs and fails.
node_check() {
  local found
  found=$(node --version 2>/dev/null) || found=none
  if [[ $found == none ]] ||
    [[ $(printf '%s\n' "$kt_node_needs" "${found#v}" | sort -V | head -n 1) != "$kt_node_needs" ]]; then
    echo "the page's tool chain needs Node $kt_node_needs or newer, found: $found;" \
      "bash scripts/install-deps.sh installs the one locked in scripts/node" >&2
    return 1
  fi
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -euo pipefail
  node_check
  exec "$@"
fi
