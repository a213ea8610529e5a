#!/usr/bin/env bash
# Throughput and latency of the strategy list, GET /api/rules/strategies, under 100 concurrent
# keep-alive clients on loopback (wrk), for a library seeded N times (6 strategies each, one of them
# in the trash), beside GET /api/health on the same engine as the reference (the ratio of the two
# rates is what the store costs). Usage: engine/bench/library_load.sh [build dir] [seconds per run] [seeds]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
seconds="${2:-10}"
seeds="${3:-1}"
engine="$build/engine/tavro-engine"
port=18471
owner=0b7c6b6e-1f1d-4c55-9a57-0e8c3e3d4b21
. "$root/engine/bench/bench_engine.sh"

start_engine "$port"
base="https://localhost:$port"
# Claimed once; then every call says it is same-origin, as the preview's do.
claim_owner "$base" "$owner"
for _ in $(seq "$seeds"); do
  "$engine" --data-dir "$data" --log-level warn seed strategies --user "$owner" >/dev/null
done
run() {
  wrk -t4 -c100 -d"${seconds}s" --latency -H "Sec-Fetch-Site: same-origin" "$base$1" |
    grep -E 'Requests/sec|^ +50%|^ +99%|Non-2xx|Socket errors'
}
echo "== GET /api/health (100 connections, ${seconds}s)"
health="$(run /api/health)"
echo "$health"
listed="$(curl -sk -H "Sec-Fetch-Site: same-origin" "$base/api/rules/strategies" | grep -o '"strategyId"' | wc -l)"
echo "== GET /api/rules/strategies, $listed strategies (100 connections, ${seconds}s)"
list="$(run /api/rules/strategies)"
echo "$list"
rate() { awk '/Requests\/sec/ {print $2}' <<<"$1"; }
echo "list / health: $(awk -v a="$(rate "$list")" -v b="$(rate "$health")" 'BEGIN {printf "%.3f", a / b}')"
