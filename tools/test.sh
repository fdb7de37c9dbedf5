#!/usr/bin/env bash
# Installs whatever is missing, then runs every test of the project.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash tools/setup.sh

# The page's rules and helpers. Calendar rules depend on the local time zone,
# so the suite runs in a zone without and one with daylight saving.
mapfile -t js_tests < <(find tests -path tests/browser -prune -o -path tests/e2e -prune -o -name '*.test.js' -print | sort)
for tz in UTC Europe/Berlin; do
  echo "== node tests, TZ=$tz"
  TZ=$tz node --test "${js_tests[@]}"
done

# The native host: unit tests, fuzzing and end-to-end runs under Xvfb.
if [[ -f tools/test-host.sh ]]; then
  bash tools/test-host.sh
fi

# The leaderboard service against SQLite and PostgreSQL.
if [[ -f tools/test-service.sh ]]; then
  bash tools/test-service.sh
fi

# The Debian packages, installed and purged again (as root on Debian only).
if [[ -f tools/test-package.sh ]]; then
  bash tools/test-package.sh
fi

# The page in a real browser.
if [[ -f tools/test-browser.sh ]]; then
  bash tools/test-browser.sh
fi
