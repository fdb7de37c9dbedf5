#!/usr/bin/env bash
# Installs whatever is missing, builds the native host and starts the game.
# Arguments go to the game: --overlay starts it in the compact overlay.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
if [[ -z "${DISPLAY:-}" ]]; then
  echo "run: no graphical desktop found (DISPLAY is not set)." >&2
  echo "run: Clackmoor shows a window and counts input on an X11 desktop (or XWayland); start it from one." >&2
  exit 1
fi
bash tools/setup.sh
cmake -S host -B build/host -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/host -j2 --target clackmoor
exec build/host/src/app/clackmoor "$@"
