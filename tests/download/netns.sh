#!/usr/bin/env bash
# Runs a command inside a private network and mount namespace that holds a complete small
# internet: test addresses on loopback, a test CA trusted through the system trust store file, a
# hosts file, and the HTTPS test server on port 443. Name resolution and certificate checks inside
# run exactly as they do in production. Needs root and unshare.
# Usage: tests/download/netns.sh COMMAND [ARGS...]
# The command sees KT_DOWNLOAD_NETNS=1 and KT_DOWNLOAD_SERVER_LOG (the server's request log).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ "${1:-}" != "--inside" ]]; then
  if ((EUID != 0)); then
    echo "netns.sh: needs root (unshare --net --mount)" >&2
    exit 77
  fi
  exec unshare --net --mount --propagation private "$0" --inside "$@"
fi
shift

work=$(mktemp -d)
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

ip link set lo up
ip addr add 100.64.0.2/32 dev lo
ip addr add 100.64.0.3/32 dev lo
ip -6 addr add 2001:db8::2/128 dev lo nodad

# A CA of this run only, and the server's certificate for every test name and address.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj "/CN=Kestro Theme test CA" -keyout "$work/ca.key" -out "$work/ca.pem" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -subj "/CN=kestro.test" -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
cat >"$work/server.ext" <<'EOF'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:kestro.test,DNS:*.kestro.test,IP:100.64.0.2,IP:100.64.0.3,IP:2001:db8::2,IP:127.0.0.1
EOF
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
  -CAcreateserial -days 2 -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null

mount --bind "$work/ca.pem" /etc/ssl/certs/ca-certificates.crt

cat >"$work/hosts" <<'EOF'
127.0.0.1 localhost
::1 localhost
100.64.0.2 kestro.test
2001:db8::2 kestro.test
100.64.0.2 v4.kestro.test
2001:db8::2 v6.kestro.test
100.64.0.3 mixed.kestro.test
127.0.0.1 mixed.kestro.test
10.0.0.5 private.kestro.test
EOF
mount --bind "$work/hosts" /etc/hosts
# No name server is reachable in here: a name that the hosts file lacks fails at once.
echo "nameserver 127.0.0.1" >"$work/resolv.conf"
mount --bind "$work/resolv.conf" /etc/resolv.conf

export KT_DOWNLOAD_SERVER_LOG="$work/requests.log"
: >"$KT_DOWNLOAD_SERVER_LOG"
/usr/bin/python3 "$here/https_server.py" "$work/server.pem" "$work/server.key" \
  "$KT_DOWNLOAD_SERVER_LOG" "$work/ready" &
server_pid=$!
for _ in $(seq 100); do
  [[ -e "$work/ready" ]] && break
  kill -0 "$server_pid" 2>/dev/null || { echo "netns.sh: test server did not start" >&2; exit 1; }
  sleep 0.05
done
[[ -e "$work/ready" ]] || { echo "netns.sh: test server did not start" >&2; exit 1; }

export KT_DOWNLOAD_NETNS=1
"$@"
