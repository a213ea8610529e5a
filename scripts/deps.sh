#!/usr/bin/env bash
# Installs what Tavro needs on Debian 12: system packages and the interface's npm packages.
# Idempotent and quick when everything is present; a failed registry call is retried once.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

APT_PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang-format
  # shell
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev brotli libsodium-dev libcurl4-openssl-dev
  # shell: xdg-mime makes the installed entry the tavro:// handler (scripts/install-desktop-entry.sh)
  xdg-utils
  # engine
  libboost-dev libcpp-httplib-dev nlohmann-json3-dev libsqlitecpp-dev libsqlite3-dev libssl-dev
  libhowardhinnant-date-dev libjwt-dev
  # tests
  libgtest-dev libgmock-dev libbenchmark-dev wrk xvfb xauth xdotool wmctrl x11-utils openbox openssl minisign
  chromium fonts-dejavu-core imagemagick
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

retry_once() {
  "$@" || { echo "deps: retrying once: $*" >&2; sleep 3; "$@"; }
}

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  retry_once as_root apt-get update -q
  retry_once as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Node.js 20.19 or newer is needed by the interface's build tools (Debian 12's own nodejs is 18).
if ! command -v node >/dev/null || ! node -e 'const [a,b]=process.versions.node.split(".").map(Number);process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "deps: Node.js >= 20.19 with npm is required (found: $(node --version 2>/dev/null || echo none))." >&2
  exit 1
fi

# npm packages: reinstall only when the lockfile changed since the last install.
cd "$here/desktop"
stamp=node_modules/.tavro-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  echo "deps: installing npm packages"
  retry_once npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
