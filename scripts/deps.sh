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
  libhowardhinnant-date-dev tzdata libjwt-dev
  # engine: the journal's ZIP export
  libzip-dev
  # engine: the journal's file import (spreadsheets, HTML tables, PDF text)
  libpugixml-dev libgumbo-dev libpoppler-cpp-dev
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

# Node.js 20.19 or newer runs the interface's build tools; Debian 12's own nodejs is 18. An
# existing one is used as it is; otherwise a pinned Node.js 22, whose binary ships inside the
# npm registry's node-linux-<arch> package, goes into .tools/node (Debian's npm fetches it).
NODE_VERSION=22.24.0
node_dir="$here/.tools/node"
node_fits() {
  "$1" -e 'const [a,b]=process.versions.node.split(".").map(Number);process.exit(a>20||(a===20&&b>=19)?0:1)' 2>/dev/null
}
if [ -x "$node_dir/bin/node" ] && [ "$("$node_dir/bin/node" --version 2>/dev/null)" != "v$NODE_VERSION" ]; then
  rm -rf "$node_dir"
fi
. "$here/scripts/node_path.sh"
if ! command -v node >/dev/null || ! node_fits node; then
  if ! command -v npm >/dev/null; then
    echo "deps: installing Debian's nodejs and npm"
    export DEBIAN_FRONTEND=noninteractive
    retry_once as_root apt-get update -q
    retry_once as_root apt-get install -y -q --no-install-recommends nodejs npm
  fi
  case "$(uname -m)" in
    x86_64) node_arch=x64 ;;
    aarch64) node_arch=arm64 ;;
    *) echo "deps: no Node.js package for $(uname -m); install Node.js >= 20.19" >&2; exit 1 ;;
  esac
  echo "deps: installing Node.js $NODE_VERSION into .tools/node"
  fetched="$(mktemp -d)"
  trap 'rm -rf "$fetched"' EXIT
  (cd "$fetched" && retry_once npm pack --silent "node-linux-$node_arch@$NODE_VERSION" >/dev/null)
  rm -rf "$node_dir.new"
  mkdir -p "$node_dir.new"
  tar -xzf "$fetched/node-linux-$node_arch-$NODE_VERSION.tgz" -C "$node_dir.new" --strip-components=1
  node_fits "$node_dir.new/bin/node" || { echo "deps: the fetched Node.js does not run" >&2; exit 1; }
  rm -rf "$node_dir"
  mv "$node_dir.new" "$node_dir"
  . "$here/scripts/node_path.sh"
fi

# npm packages: reinstall only when the lockfile changed since the last install.
cd "$here/desktop"
stamp=node_modules/.tavro-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  echo "deps: installing npm packages"
  retry_once npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
