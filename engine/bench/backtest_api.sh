#!/usr/bin/env bash
# Wall time of a five-year backtest through the API, from the launch to the first reading that
# says `done` (polled every 10 ms), on a fresh engine whose clock stands in 2028 so that the
# simulated BTC history covers five years; the first run reads a cold market, the next ones warm.
# Candles of one hour by default, or of the given interval (1m: 2.6 million candles). Last, the
# engine's peak resident memory over the runs, and that peak per candle of the period.
# Usage: engine/bench/backtest_api.sh [build dir] [runs] [interval]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
count="${2:-3}"
interval="${3:-1h}"
engine="$build/engine/tavro-engine"
port=18459
owner=0b7c6b6e-1f1d-4c55-9a57-0e8c3e3d4b21
. "$root/engine/bench/bench_engine.sh"

start_engine "$port" --clock-start 1832976000000
base="https://localhost:$port"
call() { curl -sk -H "Sec-Fetch-Site: same-origin" -H "Content-Type: application/json" "$@"; }
claim_owner "$base" "$owner"
idle_kb=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
strategy="$("$engine" --data-dir "$data" --log-level warn seed strategies --user "$owner" --timeframe "$interval" | head -1)"
runs="$base/api/rules/strategies/$strategy/runs"
for _ in $(seq "$count"); do
  start=$(date +%s%N)
  run="$(call -X POST "$runs" -d '{"version":2,"years":5,"capital":10000,"verificationPct":33}')"
  id="$(grep -o '"runId":"bt_[0-9a-f]*"' <<<"$run" | cut -d'"' -f4)"
  until grep -q '"status":"done"' <<<"$run"; do
    grep -q '"status":"failed"' <<<"$run" && { echo "failed: $run"; exit 1; }
    sleep 0.01
    run="$(call "$runs/$id")"
  done
  wall=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "5 years of $interval: $wall ms wall, $(grep -o '"candles":[0-9]*' <<<"$run" | head -1), $(grep -o '"timings":{[^}]*}' <<<"$run")"
done
candles=$(grep -o '"candles":[0-9]*' <<<"$run" | head -1 | cut -d: -f2)
peak_kb=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
echo "peak resident: $((peak_kb / 1024)) MB ($((idle_kb / 1024)) MB idle before the runs)," \
  "$(awk -v p="$peak_kb" -v i="$idle_kb" -v n="$candles" \
    'BEGIN {printf "%.1f B/candle, %.1f B/candle over idle", p * 1024 / n, (p - i) * 1024 / n}')"
