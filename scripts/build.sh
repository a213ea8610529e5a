#!/usr/bin/env bash
# Builds what is stale: the interface (Vite), then the C++ programs (CMake + Ninja), which embed it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/node_path.sh"
profile="${TAVRO_PROFILE:-local}"
build="$root/build"

cd "$root/desktop"
stamp=dist/.tavro-built
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$profile" ] ||
   [ -n "$(find src index.html public vite.config.ts tsconfig.json package-lock.json ../config -newer "$stamp" -print -quit 2>/dev/null)" ]; then
  echo "build: interface ($profile profile)"
  TAVRO_PROFILE="$profile" npx tsc --noEmit
  TAVRO_PROFILE="$profile" npx vite build --logLevel warn
  echo "$profile" > "$stamp"
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DTAVRO_PROFILE="$profile"
else
  cmake -S "$root" -B "$build" -DTAVRO_PROFILE="$profile" >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
