#!/usr/bin/env bash
# Time and peak memory of validate_theme_artwork through the IPC harness for a byte list of
# 64 Mi elements: once valid, once with 256 as its last element. Refusing the list should cost
# about what reading it costs. Usage: bench/byte_list_refusal.sh [element count]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-67108864}
"$root/scripts/build.sh" release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$count" "$work" <<'PY'
import random, sys
count, work = int(sys.argv[1]), sys.argv[2]
manifest = (
    '{"schemaVersion":1,"id":"aurora-night","name":"Aurora Night","author":{"name":"Mira Chen"},'
    '"license":{"name":"CC BY 4.0","redistributionAllowed":true},"artwork":{'
    '"url":"https://cdn.themes.example/aurora.png","mime":"image/png","bytes":1048576,'
    '"width":2560,"height":1440,'
    '"sha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"},'
    '"appearance":"dark","visualPreset":"immersive-gallery","art":{"focusX":0.3,"focusY":0.7,'
    '"safeArea":"left","taskMode":"focus"},"compatibility":{"platforms":["macos"],'
    '"minDesktopVersion":"0.2.4","engineRevision":"a1b2c3d"}}')
body = ",".join(map(str, random.Random(1).choices(range(256), k=count - 1)))
for name, last in (("valid", "7"), ("last-256", "256")):
    with open(f"{work}/{name}.in", "w") as f:
        f.write('{"cmd":"validate_theme_artwork","args":{"manifest":' + manifest +
                ',"bytes":[' + body + "," + last + "]}}\n")
PY
harness="$root/build/release/src/harness/kestro-theme-ipc"
declare -A seconds kib
for name in valid last-256; do
  HOME="$work" /usr/bin/time -o "$work/$name.time" -f "%e %M" \
    "$harness" --resources "$root" <"$work/$name.in" >"$work/$name.out"
  read -r seconds[$name] kib[$name] <"$work/$name.time"
  printf '%-8s %6.2f s  %6d MiB  %s\n' "$name" "${seconds[$name]}" "$((kib[$name] / 1024))" \
    "$(cut -c1-100 "$work/$name.out")"
done
awk -v t1="${seconds[valid]}" -v t2="${seconds[last-256]}" -v m1="${kib[valid]}" \
    -v m2="${kib[last-256]}" 'BEGIN { printf "refusing / reading: time %.2f, peak memory %.2f\n", t2 / t1, m2 / m1 }'
