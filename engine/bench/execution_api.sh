#!/usr/bin/env bash
# Latency of a test order through the API (dispatch, safeguards, simulator, journal), on a fresh
# engine whose clock runs 1000 times faster so the orders-per-minute safeguard never refuses one:
# N market orders on BTC, alternately long and short, then p50, p99 and the rate, beside the
# latency of the status call on the same connection kind as a reference.
# Usage: engine/bench/execution_api.sh [build dir] [orders]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
count="${2:-300}"
engine="$build/engine/tavro-engine"
port=18467
owner=2c4f0e1a-8b7d-4e3c-9a15-6d0b3f2e1a77
. "$root/engine/bench/bench_engine.sh"

start_engine "$port" --clock-speed 1000
base="https://localhost:$port"
call() { curl -sk -o /dev/null -w '%{time_total}\n' -H "Sec-Fetch-Site: same-origin" -H "Content-Type: application/json" "$@"; }
claim_owner "$base" "$owner"
call -X PUT "$base/api/execution/limits" -d '{"maxDailyLoss":"5000","maxOpenPositions":5,"maxLeverage":5,"maxOrderNotional":"100000","maxOrdersPerMinute":60,"requireStopLoss":false,"allowedMarkets":["BTC"]}' >/dev/null
call -X POST "$base/api/execution/connectors/simulator/connect" -d '{}' >/dev/null
orders="$(mktemp)"
status="$(mktemp)"
trap 'rm -f "$orders" "$status"' RETURN
start=$(date +%s%N)
for i in $(seq "$count"); do
  side=$([ $((i % 2)) -eq 0 ] && echo long || echo short)
  call -X POST "$base/api/execution/orders" \
    -d "{\"connector\":\"simulator\",\"market\":\"BTC\",\"side\":\"$side\",\"quantity\":\"0.001\",\"leverage\":2,\"orderType\":\"market\"}" >>"$orders"
done
wall=$(( ($(date +%s%N) - start) / 1000000 ))
for _ in $(seq "$count"); do call "$base/api/execution/status" >>"$status"; done
confirmed="$(curl -sk -H "Sec-Fetch-Site: same-origin" "$base/api/execution/journal?limit=500" | grep -o '"event":"order_acknowledged"' | wc -l)"
pct() { sort -n "$1" | awk -v p="$2" '{a[NR]=$1} END {i=int(NR*p/100); if (i<1) i=1; printf "%.2f", a[i]*1000}'; }
echo "test orders: $count in $wall ms wall ($(( count * 1000 / (wall > 0 ? wall : 1) )) orders/s, one curl each), acknowledged in the last 500 events: $confirmed"
echo "order  p50 $(pct "$orders" 50) ms  p99 $(pct "$orders" 99) ms"
echo "status p50 $(pct "$status" 50) ms  p99 $(pct "$status" 99) ms (reference)"
echo "ratio p99 order / p99 status: $(awk -v a="$(pct "$orders" 99)" -v b="$(pct "$status" 99)" 'BEGIN {printf "%.2f", a/b}')"
