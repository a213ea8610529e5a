# Sourced by the scripts: the project's own Node.js (installed by deps.sh into .tools/node when
# the machine has no Node.js >= 20.19) goes first on the PATH when it is there.
tavro_node_bin="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.tools/node/bin"
if [ -x "$tavro_node_bin/node" ]; then
  case ":$PATH:" in
    *":$tavro_node_bin:"*) ;;
    *) export PATH="$tavro_node_bin:$PATH" ;;
  esac
fi
