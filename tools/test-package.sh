#!/usr/bin/env bash
# The Debian packages, built, installed on this machine and purged again.
# Runs only where it can: as root on Debian (CI's containers); elsewhere it
# says why it skips. tools/package.sh alone builds the packages anywhere.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if [[ "$(id -u)" -ne 0 ]]; then
  echo "== package: skipped (installing packages needs root)"
  exit 0
fi
if [[ ! -f /etc/debian_version ]] || ! command -v apt-get >/dev/null; then
  echo "== package: skipped (not Debian)"
  exit 0
fi
bash tests/package/run.sh
