#!/usr/bin/env bash
# The engine's floor: the real host carrying a page that does nothing but say
# it is shown and pull every 250 ms, measured by bench.sh. What the game costs
# above these figures is the game's own; the floor itself is WebKitGTK's
# processes, their threads and the shared libraries they map. Not part of the
# test run. Builds build/floor (the host with tests/e2e/floor as its page).
# bench.sh runs the game and this floor interleaved when CLACKMOOR_FLOOR_BIN
# names build/floor/src/app/clackmoor.
# Usage: floor.sh [bench.sh arguments] (default: 0 starts, 60 s, all phases, 90 s settle).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build/floor"
cmake -S "$root/host" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCLACKMOOR_WEB_DIR="$root/tests/e2e/floor" >/dev/null
cmake --build "$build" -j2 --target clackmoor >/dev/null
if (($# == 0)); then set -- 0 60 full,overlay,covered 90; fi
CLACKMOOR_IS_FLOOR=1 CLACKMOOR_BIN="$build/src/app/clackmoor" exec bash "$root/tests/e2e/bench.sh" "$@"
