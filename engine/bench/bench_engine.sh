# Sourced by the engine's benchmarks after they set `engine`: a throw-away data folder `data`, one
# engine (`pid`) on the benchmark's own port, stopped and removed on exit.
data="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }; rm -rf "$data"' EXIT

# start_engine PORT [option ...]: serves the data folder on PORT and waits for its health.
start_engine() {
  local port="$1"
  shift
  "$engine" --data-dir "$data" --port "$port" --log-level warn "$@" &
  pid=$!
  until curl -skf "https://localhost:$port/api/health" >/dev/null 2>&1; do sleep 0.005; done
}

stop_engine() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}

# claim_owner ORIGIN USER_ID: the preview acts for the computer's owner, claimed once.
claim_owner() {
  curl -sk -H "Sec-Fetch-Site: same-origin" -H "Content-Type: application/json" -X POST \
    "$1/api/account/claim" -d "{\"userId\":\"$2\",\"email\":\"bench@tavro.local\"}" >/dev/null
}
