#!/usr/bin/env bash
# Installs whatever the project needs and is missing: Debian packages from
# tools/apt-packages.txt and the npm modules of package.json, inside the project.
# Safe to run again: it only acts on what is missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  # node and npm may come from elsewhere than Debian; the commands are what matter
  if [[ "$pkg" == nodejs ]] && command -v node >/dev/null; then continue; fi
  if [[ "$pkg" == npm ]] && command -v npm >/dev/null; then continue; fi
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$root/tools/apt-packages.txt"

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  # Several checkouts may set up at once; apt takes one at a time.
  "${sudo_cmd[@]}" flock /tmp/clackmoor-apt.lock sh -c '
    apt-get update -qq &&
    apt-get install -y -qq --no-install-recommends "$@" >/dev/null' apt "${missing[@]}"
fi

cd "$root"
if [[ -f package-lock.json ]]; then
  stamp=node_modules/.setup-stamp
  if [[ ! -f "$stamp" || package-lock.json -nt "$stamp" ]]; then
    npm ci --no-audit --no-fund --loglevel=error
    touch "$stamp"
  fi
fi

# The page's typeface ships in the npm package; the page server carries it
# from web/assets/fonts/ like every other page file.
fonts=node_modules/@fontsource/jetbrains-mono
mkdir -p web/assets/fonts
for weight in 400 600; do
  f=jetbrains-mono-latin-$weight-normal.woff2
  cmp -s "$fonts/files/$f" "web/assets/fonts/$f" || cp "$fonts/files/$f" "web/assets/fonts/$f"
done
cmp -s "$fonts/LICENSE" web/assets/fonts/OFL.txt || cp "$fonts/LICENSE" web/assets/fonts/OFL.txt
