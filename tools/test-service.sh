#!/usr/bin/env bash
# The leaderboard service: builds it and runs its tests, on SQLite and on a
# PostgreSQL server the tests start for themselves.
# Works on a clean clone; tools/setup.sh installs the packages.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

build="${CLACKMOOR_SERVICE_BUILD:-build/service}"
echo "== service: build ($build)"
cmake -S service -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

echo "== service: tests"
ctest --test-dir "$build" --output-on-failure -j2
