# shellcheck shell=bash
# A fresh Debian 12 root, as a new machine is: debootstrap's minimal base from the mirror that this
# machine's own apt sources name, with this machine's certificate bundle (and what its Node is
# told to trust) and name servers, so that it reaches the network wherever this machine's apt and
# npm do (sourced; make_root needs root and a private mount namespace:
# `unshare --mount --propagation private`).
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
release=bookworm
# The bundle of the authorities this machine trusts; a test may name another, to stand for a
# machine whose store lacks an authority that only Node is told of.
machine_ca_bundle=${KT_MACHINE_CA_BUNDLE:-/etc/ssl/certs/ca-certificates.crt}

# apt_sources: "URI SUITE" for each Debian package source this machine's apt reads, one-line
# (sources.list, *.list) and deb822 (*.sources) alike, in apt's order.
apt_sources() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -r "$file" ]] || continue
    # deb [options] URI SUITE COMPONENT...
    sed -E -e 's/#.*//' -e 's/\[[^]]*\]//' "$file" | awk '$1 == "deb" && NF >= 3 { print $2, $3 }'
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -r "$file" ]] || continue
    awk '
      function flush(  i, j) {
        if (types ~ /(^| )deb( |$)/ && enabled != "no")
          for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print uris[i], suites[j]
        types = ""; enabled = ""; nu = 0; ns = 0
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      {
        field = tolower($1); sub(/:$/, "", field); $1 = ""; sub(/^ +/, "")
        if (field == "types") types = $0
        else if (field == "enabled") enabled = tolower($0)
        else if (field == "uris") nu = split($0, uris, " ")
        else if (field == "suites") ns = split($0, suites, " ")
      }
      END { flush() }' "$file"
  done
}

# mirror_for SUITE DEFAULT: the first source of SUITE, else DEFAULT (a machine that is not itself
# a Debian 12, whose apt names no such source).
mirror_for() {
  local uri
  uri=$(apt_sources | awk -v suite="$1" '$2 == suite { print $1; exit }')
  echo "${uri:-$2}"
}

# make_root FS LOG: debootstraps a fresh root into FS (its download of the base packages is kept
# under build/, for a week), makes it a mount point of its own and hands it this machine's apt
# mirror, certificate bundle (with the certificates that NODE_EXTRA_CA_CERTS names) and name
# servers, a policy that starts no service, and /proc, /sys and /dev.
make_root() {
  local fs=$1 log=$2 mirror security cache tarball
  mirror=$(mirror_for "$release" http://deb.debian.org/debian)
  security=$(mirror_for "$release-security" http://deb.debian.org/debian-security)
  cache="$root/build/debootstrap"
  tarball="$cache/$release-minbase-$(sha256sum <<<"$mirror" | cut -c 1-12).tar.gz"
  mkdir -p "$cache"
  find "$cache" -name '*.tar.gz' -mtime +7 -delete
  if [[ ! -s "$tarball" ]]; then
    rm -rf "$fs.download"
    if ! debootstrap --variant=minbase --make-tarball="$tarball.part" "$release" "$fs.download" \
      "$mirror" >"$log" 2>&1; then
      tail -n 20 "$log" >&2
      rm -rf "$fs.download" "$tarball.part"
      return 1
    fi
    rm -rf "$fs.download"
    mv "$tarball.part" "$tarball"
  fi
  if ! debootstrap --variant=minbase --unpack-tarball="$tarball" "$release" "$fs" "$mirror" \
    >>"$log" 2>&1; then
    tail -n 20 "$log" >&2
    return 1
  fi
  # A machine's / is a mount point: the tests that make their own mount namespace need one.
  mount --bind "$fs" "$fs"
  cat >"$fs/etc/apt/sources.list" <<SOURCES
deb $mirror $release main
deb $mirror $release-updates main
deb $security $release-security main
SOURCES
  cp /etc/resolv.conf "$fs/etc/resolv.conf"
  # The installer writes the host names a machine knows itself by; debootstrap writes none.
  if [[ ! -e "$fs/etc/hosts" ]]; then
    printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$fs/etc/hosts"
  fi
  # The authorities this machine trusts, a re-signing proxy's among them, and those that its Node
  # alone is told of (NODE_EXTRA_CA_CERTS), which the root's npm needs to reach the registry as
  # this machine's does; as local authorities too, so that installing ca-certificates in the root
  # keeps them.
  local bundle="$fs/etc/ssl/certs/ca-certificates.crt"
  local authorities="$fs/usr/local/share/ca-certificates"
  mkdir -p "$fs/etc/ssl/certs" "$authorities"
  if [[ -r "$machine_ca_bundle" ]]; then
    cp "$machine_ca_bundle" "$bundle"
    cp "$machine_ca_bundle" "$authorities/machine.crt"
  fi
  local node_cas=${NODE_EXTRA_CA_CERTS:-}
  if [[ -n "$node_cas" && -r "$node_cas" ]] && ! cmp -s "$node_cas" "$machine_ca_bundle"; then
    # A bundle that ends without a line break would join its last line to the next one's first.
    printf '\n' >>"$bundle"
    cat "$node_cas" >>"$bundle"
    cp "$node_cas" "$authorities/node-extra.crt"
  fi
  # No service starts inside the root.
  printf '#!/bin/sh\nexit 101\n' >"$fs/usr/sbin/policy-rc.d"
  chmod +x "$fs/usr/sbin/policy-rc.d"
  mount -t proc proc "$fs/proc"
  mount -t sysfs sys "$fs/sys"
  mount --bind /dev "$fs/dev"
}

# pids_in_root FS: the processes whose root is FS.
pids_in_root() {
  local p
  for p in /proc/[0-9]*; do
    [[ "$(readlink "$p/root" 2>/dev/null)" == "$1" ]] && echo "${p#/proc/}"
  done
}

# kill_in_root FS: ends every process whose root is FS at once.
kill_in_root() {
  local pids
  pids=$(pids_in_root "$1")
  # shellcheck disable=SC2086 # one pid per word
  [[ -z "$pids" ]] || kill -9 $pids 2>/dev/null
}
