#!/usr/bin/env bash
# The daily analysis' board and movers under 100 concurrent keep-alive clients on loopback (wrk),
# beside health on the same engine and certificate as the reference: rates, latencies and the
# ratio of each rate to health's. Usage: engine/bench/daily_load.sh [build dir] [seconds per run]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
seconds="${2:-10}"
engine="$build/engine/tavro-engine"
port=18461
. "$root/engine/bench/bench_engine.sh"

start_engine "$port"
base="https://localhost:$port"
declare -A rate
for path in "/api/health" "/api/daily/board" "/api/daily/movers" "/api/daily/board/dexes"; do
  out="$(wrk -t4 -c100 -d"${seconds}s" --latency -H "Sec-Fetch-Site: same-origin" "$base$path")"
  rate[$path]="$(awk '/Requests\/sec/ {print $2}' <<<"$out")"
  echo "== GET $path (100 connections, ${seconds}s)"
  grep -E 'Requests/sec|^ +50%|^ +99%|Non-2xx|Socket errors' <<<"$out" || true
done
for path in "/api/daily/board" "/api/daily/movers" "/api/daily/board/dexes"; do
  awk -v a="${rate[$path]}" -v b="${rate[/api/health]}" -v p="$path" \
    'BEGIN { printf "%s: %.2f of health'"'"'s rate\n", p, a / b }'
done
