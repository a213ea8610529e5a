#!/usr/bin/env bash
# Runs every test layer and ends with one summary line. Exits non-zero if any layer failed.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/node_path.sh"
build="$root/build"
jobs="$(nproc)"
passed=0; failed=0; failures=()

layer() {
  local name="$1"; shift
  echo "==> $name"
  local start=$SECONDS
  if "$@"; then
    passed=$((passed + 1)); echo "<== $name: ok ($((SECONDS - start)) s)"
  else
    failed=$((failed + 1)); failures+=("$name"); echo "<== $name: FAILED ($((SECONDS - start)) s)"
  fi
}

cd "$root/desktop"
layer "interface lint" npx biome check src tests e2e
layer "interface types" npx tsc --noEmit
layer "C++ tests (ctest)" ctest --test-dir "$build" --output-on-failure -j "$jobs"
layer "interface unit tests (vitest)" npx vitest run
if [ -f vitest.contract.config.ts ]; then
  layer "contract tests (engine)" npx vitest run --config vitest.contract.config.ts
fi
if [ -f vitest.e2e.config.ts ]; then
  layer "end-to-end tests (chromium)" npx vitest run --config vitest.e2e.config.ts
fi

echo
if [ "$failed" -gt 0 ]; then echo "failed layers: ${failures[*]}"; fi
echo "layers: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
