#!/usr/bin/env bash
# The engine's HTTPS server beside a reference static server (nginx-light, the same certificate,
# serving the same bytes as files), in one run:
#  - GET /api/health and authenticated reads (/api/rules/strategies and 500 candles of
#    /api/candles, with a bearer) at 100 and 1000 keep-alive connections (wrk): p50, p99 and
#    throughput, as ratios to the reference;
#  - resident memory after 200 bodies of 10 MB, to an open route (refused from the head) and to
#    the strategy file upload (read whole);
#  - /api/health p99 while 500 slow clients hold connections open, one header byte every 2 s.
# Not a test: it prints figures. nginx-light is installed here when missing (not a dependency of
# the build). Usage: engine/bench/http_compare.sh [build dir] [seconds per run]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
seconds="${2:-10}"
engine="$build/engine/tavro-engine"
port=18460
refport=18461
work="$(mktemp -d)"
data="$work/data"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"' EXIT

if ! command -v nginx >/dev/null && [ ! -x /usr/sbin/nginx ]; then
  echo "installing nginx-light for the reference server"
  if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get install -y -q --no-install-recommends nginx-light >/dev/null ||
    { sleep 3; "${as_root[@]}" apt-get update -q >/dev/null;
      "${as_root[@]}" apt-get install -y -q --no-install-recommends nginx-light >/dev/null; }
fi
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

"$engine" --data-dir "$data" --port "$port" --log-level warn &
epid=$!
pids+=("$epid")
base="https://localhost:$port"
until curl -skf "$base/api/health" >/dev/null 2>&1; do sleep 0.01; done
rss() { awk '/VmRSS/ {print $2 / 1024 " MB"}' "/proc/$epid/status"; }
echo "engine resident memory at rest: $(rss)"

# A user, signed in with a password; a library of strategies to read.
key="$(grep -o '"publishableKey": *"[^"]*"' "$root/config/local.json" | cut -d'"' -f4)"
user="$("$engine" --data-dir "$data" --log-level warn user create --email bench@tavro.local \
  --password 'Bench-password-42!' | tail -1)"
seeded="$("$engine" --data-dir "$data" --log-level warn seed strategies --user "$user")"
strategy="${seeded%%$'\n'*}"
token="$(curl -sk -X POST "$base/auth/v1/token?grant_type=password" -H "apikey: $key" \
  -H "Content-Type: application/json" \
  -d '{"email":"bench@tavro.local","password":"Bench-password-42!"}' |
  grep -o '"access_token":"[^"]*"' | cut -d'"' -f4)"
[ -n "$token" ] || { echo "sign-in failed"; exit 1; }
auth=(-H "Authorization: Bearer $token")

# The reference serves the engine's own answers as static files over the same certificate.
mkdir -p "$work/www/api/rules" "$work/nginx"
chmod 755 "$work"  # nginx's workers drop to their own user to read the files
curl -sk "$base/api/health" >"$work/www/api/health"
curl -sk "${auth[@]}" "$base/api/rules/strategies" >"$work/www/api/rules/strategies"
candles="/api/candles?coin=BTC&interval=1h&limit=500"  # nginx serves the file, query aside
curl -sk "${auth[@]}" "$base$candles" >"$work/www/api/candles"
cat >"$work/nginx/nginx.conf" <<EOF
worker_processes 4;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 8192; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  keepalive_requests 1000000;
  keepalive_timeout 60s;
  default_type application/json;
  server {
    listen 127.0.0.1:$refport ssl;
    ssl_certificate $data/tls/cert.pem;
    ssl_certificate_key $data/tls/key.pem;
    root $work/www;
  }
}
EOF
"$nginx_bin" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
pids+=("$!")
ref="https://localhost:$refport"
until curl -skf "$ref/api/health" >/dev/null 2>&1; do sleep 0.01; done
echo "reference: nginx-light, 4 worker processes; engine: its own I/O threads and worker pool"

# wrk's latency figures in milliseconds, and its rate.
measure() {  # url connections [headers...] -> "p50 p99 rate"
  local url="$1" conns="$2"
  shift 2
  local threads=$(( conns >= 1000 ? 8 : 4 ))
  wrk -t"$threads" -c"$conns" -d"${seconds}s" --latency "$@" "$url" | awk '
    function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0;
                     if (v ~ /s$/) return v * 1000; return v }
    $1 == "50%" { p50 = ms($2) } $1 == "99%" { p99 = ms($2) }
    $1 == "Requests/sec:" { rate = $2 }
    /Non-2xx|Socket errors/ { errors = errors " [" $0 "]" }
    END { printf "%.3f %.3f %.0f%s\n", p50, p99, rate, errors }'
}
compare() {  # label path connections [headers...]
  local label="$1" path="$2" conns="$3"
  shift 3
  read -r rp50 rp99 rrate rerr <<<"$(measure "$ref$path" "$conns")" || true
  read -r ep50 ep99 erate eerr <<<"$(measure "$base$path" "$conns" "$@")" || true
  awk -v l="$label" -v c="$conns" -v a="$ep50" -v b="$ep99" -v r="$erate" \
      -v ra="$rp50" -v rb="$rp99" -v rr="$rrate" -v e="${eerr:-}" -v re="${rerr:-}" 'BEGIN {
    printf "%-28s c=%-5d engine p50 %.2f ms p99 %.2f ms %8.0f req/s | nginx p50 %.2f ms p99 %.2f ms %8.0f req/s | ratios p50 x%.2f p99 x%.2f rate x%.2f %s%s\n",
      l, c, a, b, r, ra, rb, rr, a / ra, b / rb, r / rr, e, re }'
}
for conns in 100 1000; do
  compare "GET /api/health" /api/health "$conns"
  compare "GET /api/rules/strategies" /api/rules/strategies "$conns" "${auth[@]}"
  compare "GET /api/candles (500)" "$candles" "$conns" "${auth[@]}"
done
echo "engine resident memory after load: $(rss)"

# 200 bodies of 10 MB, eight at a time.
head -c 10000000 /dev/zero >"$work/ten.bin"
send_bodies() {  # url [headers...] -> the answers' statuses, counted
  local url="$1"
  shift
  # A refused body ends its upload early: curl says so, the status is still counted.
  { seq 200 | xargs -P8 -I{} curl -sk -o /dev/null -w '%{http_code}\n' -X POST "$@" \
      -H "Content-Type: application/octet-stream" --data-binary @"$work/ten.bin" "$url" || true; } |
    sort | uniq -c | awk '{printf "%s x%s ", $2, $1}'
}
echo "200 x 10 MB to an open route (/api/account/claim): $(send_bodies "$base/api/account/claim")-> resident $(rss)"
echo "one of them: $(curl -sk -X POST "${auth[@]}" -H "X-File-Name: zeros.bin" \
  -H "Content-Type: application/octet-stream" --data-binary @"$work/ten.bin" \
  "$base/api/rules/strategies/$strategy/files" | head -c 200)"
echo "200 x 10 MB to the strategy file upload (read whole): $(send_bodies "$base/api/rules/strategies/$strategy/files" \
  "${auth[@]}" -H "X-File-Name: zeros.bin")-> resident $(rss)"
sleep 11
echo "engine resident memory 11 s later (freed memory is given back every 10 s): $(rss)"

# Health while 500 slow clients hold connections (each reconnects when its deadline closes it).
cat >"$work/slow.py" <<'EOF'
import socket, ssl, sys, threading, time
port, count, duration = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
ctx = ssl.create_default_context()
ctx.check_hostname = False
ctx.verify_mode = ssl.CERT_NONE
end = time.time() + duration
def hold():
    while time.time() < end:
        try:
            s = ctx.wrap_socket(socket.create_connection(("127.0.0.1", port)), server_hostname="localhost")
            s.send(b"GET /api/health HTTP/1.1\r\nX-Slow: ")
            while time.time() < end:
                time.sleep(2)
                s.send(b"a")
        except OSError:
            time.sleep(0.1)
threads = [threading.Thread(target=hold, daemon=True) for _ in range(count)]
for t in threads: t.start()
time.sleep(duration)
EOF
read -r bp50 bp99 brate _ <<<"$(measure "$base/api/health" 100)" || true
python3 "$work/slow.py" "$port" 500 $((seconds + 8)) &
pids+=("$!")
sleep 5
open_now="$(ls "/proc/$epid/fd" | wc -l)"
read -r sp50 sp99 srate serr <<<"$(measure "$base/api/health" 100)" || true
awk -v a="$bp99" -v b="$sp99" -v r="$brate" -v s="$srate" -v f="$open_now" -v e="${serr:-}" 'BEGIN {
  printf "GET /api/health with 500 slow clients (%d descriptors open): p99 %.2f ms (%.2f ms without) x%.2f, %.0f req/s (%.0f without) %s\n",
    f, b, a, b / a, s, r, e }'
echo "engine resident memory at the end: $(rss)"
