#!/usr/bin/env bash
# Wall time of a 90-day ghost backtest of the most active wallet through the API, from the launch
# to the first reading that says `done` (polled every 10 ms), on a fresh engine; the first run
# reads the markets cold, the next ones warm. The wallet is the one the replay benchmark names.
# Usage: engine/bench/ghost_api.sh [build dir] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
count="${2:-3}"
engine="$build/engine/tavro-engine"
port=18461
owner=0b7c6b6e-1f1d-4c55-9a57-0e8c3e3d4b22
. "$root/engine/bench/bench_engine.sh"

bench_json="$("$build/engine/tavro-engine-bench" --benchmark_filter=ghostReplay --benchmark_min_time=0.2 --benchmark_format=json)"
wallet="$(jq -r '.benchmarks[0].label' <<<"$bench_json")"
fills="$(jq -r '.benchmarks[0].fills' <<<"$bench_json")"
jq -r '.benchmarks[0] | "replay: \(.fills) fills on \(.markets) markets, \(.fills_per_s | floor) fills/s (reference pass \(.reference_fills_per_s | floor) fills/s, ratio \((.reference_fills_per_s / .fills_per_s) | floor)), candles read in \((.candles_read_ms * 10 | floor) / 10) ms"' <<<"$bench_json"

start_engine "$port"
base="https://localhost:$port"
call() { curl -sk -H "Sec-Fetch-Site: same-origin" -H "Content-Type: application/json" "$@"; }
claim_owner "$base" "$owner"
body="{\"address\":\"$wallet\",\"periodDays\":90,\"capital\":10000,\"sizing\":\"proportional\",\"fixedNotional\":100,\"maxLeverage\":5,\"delayS\":2,\"slippageBps\":5,\"excludedCoins\":[],\"stopLossPct\":null}"
for _ in $(seq "$count"); do
  start=$(date +%s%N)
  run="$(call -X POST "$base/api/copy/ghost/runs" -d "$body")"
  id="$(jq -r '.run.id' <<<"$run")"
  until [ "$(jq -r '.run.state' <<<"$run")" = done ]; do
    [ "$(jq -r '.run.state' <<<"$run")" = failed ] && { echo "failed: $run"; exit 1; }
    sleep 0.01
    run="$(call "$base/api/copy/ghost/runs/$id")"
  done
  wall=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "90-day ghost of $wallet ($fills fills) through the API: $wall ms wall, $(( fills * 1000 / (wall > 0 ? wall : 1) )) fills/s end to end"
done
