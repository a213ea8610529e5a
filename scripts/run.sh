#!/usr/bin/env bash
# Starts the local engine and, when a display is available, the desktop shell.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/node_path.sh"
build="$root/build"
engine="$build/engine/tavro-engine"
shell="$build/shell/tavro"
port="${TAVRO_PORT:-8443}"
origin="https://localhost:$port"

engine_pid=""
if [ -x "$engine" ]; then
  if curl -skf "$origin/api/health" >/dev/null 2>&1; then
    echo "run: an engine already answers at $origin"
  else
    "$engine" --port "$port" &
    engine_pid=$!
    trap '[ -n "$engine_pid" ] && kill "$engine_pid" 2>/dev/null || true' EXIT INT TERM
    for _ in $(seq 1 100); do
      curl -skf "$origin/api/health" >/dev/null 2>&1 && break
      kill -0 "$engine_pid" 2>/dev/null || { echo "run: the engine stopped at start" >&2; exit 1; }
      sleep 0.1
    done
    echo "run: engine started at $origin (data: ${XDG_DATA_HOME:-$HOME/.local/share}/tavro-engine)"
  fi
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$root/scripts/install-desktop-entry.sh" "$shell" 2>/dev/null || true
  echo "run: opening the Tavro window"
  "$shell"
  exit $?
fi

cat <<MSG
run: built everything; no display was found, so the desktop window was not opened.
run: the preview (the same interface in a browser) is served by the engine at $origin/
     (its certificate is self-signed: accept it once in the browser).
run: to see the desktop window here, run:  xvfb-run -a $shell   or set DISPLAY and run ./tavro run
MSG
if [ -n "$engine_pid" ]; then
  echo "run: the engine keeps running; press Ctrl+C to stop it."
  wait "$engine_pid"
fi
