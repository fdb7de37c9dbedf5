#!/usr/bin/env bash
# Installs whatever is missing, then runs the program's main job.
# Until the native host exists this is the balance simulator.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash tools/setup.sh
exec node tools/simulate.js "$@"
