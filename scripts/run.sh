#!/usr/bin/env bash
# Starts the program. Without a display, Qt's VNC platform serves the window on port 5900.
set -euo pipefail
exe="$(dirname "$0")/../build/quivarel"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Sem tela gráfica: o QUIVAREL será servido por VNC em localhost:5900 (ex.: vncviewer localhost:5900)."
  export QT_QPA_PLATFORM="vnc:size=1280x800"
fi
exec "$exe"
