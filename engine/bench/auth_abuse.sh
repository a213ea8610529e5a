#!/usr/bin/env bash
# The auth service under abuse: the delay of a wrong password for a known and an unknown address,
# wrong passwords before the first 429 and its Retry-After, and the engine's peak memory while
# 48 password sign-ins arrive at once. Usage: engine/bench/auth_abuse.sh [build dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
engine="$build/engine/tavro-engine"
port=18462
key="$(sed -n 's/.*"publishableKey": *"\([^"]*\)".*/\1/p' "$root/config/local.json")"
. "$root/engine/bench/bench_engine.sh"

"$engine" --data-dir "$data" user create --email known@exemple.fr --password 'Tavro-essai-2026!' \
  >/dev/null 2>&1
start_engine "$port"
token="https://localhost:$port/auth/v1/token?grant_type=password"
attempt() {  # email, then curl's output format
  curl -sk -o /dev/null -w "$2" -X POST "$token" -H "apikey: $key" \
    -H 'Content-Type: application/json' -d "{\"email\":\"$1\",\"password\":\"Pas-le-bon-1!\"}"
}
median() { sort -n | sed -n 3p; }
known=$(for _ in 1 2 3 4 5; do attempt known@exemple.fr '%{time_total}\n'; done | median)
unknown=$(for i in 1 2 3 4 5; do attempt "nobody$i@exemple.fr" '%{time_total}\n'; done | median)
echo "wrong password, median of 5: known ${known}s, unknown ${unknown}s," \
  "ratio $(awk -v a="$unknown" -v b="$known" 'BEGIN { printf "%.2f", a / b }')"
n=5
while [ "$(attempt known@exemple.fr '%{http_code}')" != 429 ] && [ "$n" -lt 2000 ]; do n=$((n + 1)); done
echo "wrong passwords for one address before the first 429: $n"
curl -sk -D - -o /dev/null -X POST "$token" -H "apikey: $key" -H 'Content-Type: application/json' \
  -d '{"email":"known@exemple.fr","password":"x"}' | tr -d '\r' | grep -i '^retry-after'
echo "resident memory before the crowd: $(awk '/VmRSS/ {print $2, $3}' "/proc/$pid/status")"
crowd=()
for i in $(seq 48); do attempt "crowd$i@exemple.fr" '' & crowd+=("$!"); done
wait "${crowd[@]}"
echo "peak resident memory after 48 sign-ins at once: $(awk '/VmHWM/ {print $2, $3}' "/proc/$pid/status")"
