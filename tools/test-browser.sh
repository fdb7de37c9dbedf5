#!/usr/bin/env bash
# The page in headless Chromium (playwright-core with Debian's chromium).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mapfile -t files < <(find tests/browser -name '*.test.js' | sort)
((${#files[@]})) || exit 0
echo "== browser tests"
node --test --test-concurrency=1 "${files[@]}"
