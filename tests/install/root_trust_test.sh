#!/bin/bash
# A fresh root trusts what this machine's Node trusts: an authority that NODE_EXTRA_CA_CERTS names
# and the machine's store lacks (a re-signing proxy's, told to Node alone) reaches the root's
# bundle, and stays there once the root installs ca-certificates, which rebuilds the bundle.
# Usage, as root in a private mount namespace, with WORK an empty folder for the new root:
#   unshare --mount --propagation private bash root_trust_test.sh WORK
# Prints "passed failed" as its last line.
set -uo pipefail
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source=SCRIPTDIR/root.sh
source "$(dirname "${BASH_SOURCE[0]}")/root.sh"
work=$(realpath "$1")
fs="$work/root"

# An authority of a proxy, and a server certificate that it signed.
ca="$work/proxy authority.crt"
quiet openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj "/CN=Re-signing proxy" -keyout "$work/ca.key" -out "$ca"
quiet openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -subj "/CN=registry.example" -keyout "$work/server.key" -out "$work/server.csr"
quiet openssl x509 -req -days 2 -in "$work/server.csr" -CA "$ca" -CAkey "$work/ca.key" \
  -CAcreateserial -out "$work/server.crt"

if ! NODE_EXTRA_CA_CERTS=$ca make_root "$fs" "$work/debootstrap.log"; then
  check "debootstrap makes a fresh root" false
  report
  exit
fi
trap 'kill_in_root "$fs"' EXIT
cp "$work/server.crt" "$fs/tmp/server.crt"
in_root() {
  chroot "$fs" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive \
    "$@"
}

check "the root's bundle trusts the authority that NODE_EXTRA_CA_CERTS names" \
  quiet openssl verify -no-CApath -CAfile "$fs/etc/ssl/certs/ca-certificates.crt" "$work/server.crt"
check "the root installs ca-certificates" \
  quiet in_root sh -c 'apt-get update -qq && apt-get install -y -qq ca-certificates'
check "its rebuilt bundle still trusts that authority" \
  quiet in_root openssl verify -no-CApath -CAfile /etc/ssl/certs/ca-certificates.crt /tmp/server.crt
report
