#!/usr/bin/env bash
# Shell cold start under Xvfb: from starting the executable to the end of the first page load
# (fresh data, cache and runtime folders each run). Prints each run and the median.
#   shell/bench/cold_start.sh [build folder] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"
shell="$build/shell/tavro"
work="$(mktemp -d)"
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(head -1 "$work/display")"

times=()
for run in $(seq 1 "$runs"); do
  home="$work/run-$run"
  mkdir -p "$home"/{data,cache,config,run}
  chmod 700 "$home/run"
  start=$(date +%s%N)
  env DISPLAY="$display" GDK_BACKEND=x11 HOME="$home" XDG_DATA_HOME="$home/data" \
      XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" \
      TAVRO_TEST_PROBE="$home/probe" setsid "$shell" >/dev/null 2>&1 &
  pid=$!
  until grep -q '^load-finished ' "$home/probe" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { echo "cold start: the shell ended early" >&2; exit 1; }
    sleep 0.005
  done
  end=$(date +%s%N)
  kill -- -"$pid" 2>/dev/null || kill "$pid"
  wait "$pid" 2>/dev/null || true
  ms=$(( (end - start) / 1000000 ))
  times+=("$ms")
  echo "run $run: ${ms} ms"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "cold start to first page load: median ${median} ms over ${runs} runs"
echo "executable: $(stat -c %s "$shell") bytes ($shell)"
