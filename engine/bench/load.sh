#!/usr/bin/env bash
# Engine start time, resident memory, and health/candles latency under 100 concurrent keep-alive
# clients on loopback (wrk). Usage: engine/bench/load.sh [build dir] [seconds per run]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
seconds="${2:-10}"
engine="$build/engine/tavro-engine"
port=18458
. "$root/engine/bench/bench_engine.sh"

start=$(date +%s%N)
start_engine "$port"
echo "start (first run, makes the certificate): $(( ($(date +%s%N) - start) / 1000000 )) ms"
stop_engine
start=$(date +%s%N)
start_engine "$port"
echo "start (later runs): $(( ($(date +%s%N) - start) / 1000000 )) ms"
echo "resident memory at rest: $(awk '/VmRSS/ {print $2, $3}' "/proc/$pid/status")"

base="https://localhost:$port"
for path in "/api/health" "/api/markets" "/api/candles?coin=BTC&interval=1h&limit=500" \
            "/api/candles?coin=ETH&interval=1m&limit=100" "/api/candles?coin=SOL&interval=1d&limit=500"; do
  echo "== GET $path (100 connections, ${seconds}s)"
  wrk -t4 -c100 -d"${seconds}s" --latency -H "Sec-Fetch-Site: same-origin" "$base$path" |
    grep -E 'Requests/sec|^ +50%|^ +99%|Non-2xx|Socket errors'
done
echo "resident memory after load: $(awk '/VmRSS/ {print $2, $3}' "/proc/$pid/status")"
