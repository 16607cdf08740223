#!/usr/bin/env bash
# Runs bench/download_bench inside the download test namespace (needs root and unshare) and prints
# the ratio of fetch_limited's time to the curl tool's for the same 16 MiB body.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" release
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$root/tests/download/netns.sh" "$root/build/release/bench/download_bench" \
  --benchmark_format=console --benchmark_out="$out" --benchmark_out_format=json "$@"
/usr/bin/python3 - "$out" <<'PY'
import json, sys
runs = {b["name"].split("/min_time")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
for arg, label in (("chunked:0", "declared length"), ("chunked:1", "chunked")):
    fetch, tool = runs["BM_FetchLimited16MiB/" + arg], runs["BM_CurlTool16MiB/" + arg]
    print("%s: fetch_limited / curl tool time ratio %.2f; peak memory %.1f MiB over baseline, "
          "limit %.0f MiB" % (label, fetch["real_time"] / tool["real_time"],
                              fetch["peak_over_baseline_MiB"], fetch["limit_MiB"]))
PY
