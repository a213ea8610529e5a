#!/usr/bin/env bash
# Registers tavro:// for this user: a .desktop entry whose Exec starts the shell with the address.
set -euo pipefail
shell="$1"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
cat > "$apps/trade.tavro.desktop.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Tavro
Exec="$shell" %u
Terminal=false
NoDisplay=false
Categories=Office;Finance;
MimeType=x-scheme-handler/tavro;
DESKTOP
command -v update-desktop-database >/dev/null && update-desktop-database "$apps" >/dev/null 2>&1 || true
command -v xdg-mime >/dev/null && xdg-mime default trade.tavro.desktop.desktop x-scheme-handler/tavro || true
