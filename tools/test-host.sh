#!/usr/bin/env bash
# The native host: builds it, runs its unit tests, a short run of each fuzzer
# and, when present, the end-to-end tests under Xvfb.
# Works on a clean clone without a display; tools/setup.sh installs the packages.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

build="${CLACKMOOR_HOST_BUILD:-build/host}"
echo "== host: build ($build)"
cmake -S host -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

echo "== host: unit tests"
ctest --test-dir "$build" --output-on-failure -j2

# Each fuzzer runs a few seconds from its seed corpus; run longer by hand:
#   build/host-fuzz/fuzz/fuzz_page_path -max_total_time=600 <corpus folder>
echo "== host: fuzzing (${FUZZ_SECONDS:-8} s per target)"
fuzz_build="$build-fuzz"
cmake -S host -B "$fuzz_build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCLACKMOOR_FUZZ=ON -DCLACKMOOR_TESTS=OFF -DCLACKMOOR_BENCH=OFF -DCLACKMOOR_BUILD_APP=OFF >/dev/null
cmake --build "$fuzz_build" -j2
rm -rf "$fuzz_build/artifacts"
mkdir -p "$fuzz_build/artifacts"
for target in save_prefs page_path bridge_args evdev_stream; do
  corpus="$fuzz_build/corpus/$target"
  mkdir -p "$corpus"
  cp host/fuzz/corpus/"$target"/* "$corpus"/
  log="$fuzz_build/artifacts/$target.log"
  if ! "$fuzz_build/fuzz/fuzz_$target" -max_total_time="${FUZZ_SECONDS:-8}" -max_len=4096 \
      -artifact_prefix="$fuzz_build/artifacts/$target-" "$corpus" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "fuzz_$target failed; the failing input is in $fuzz_build/artifacts/" >&2
    exit 1
  fi
  echo "fuzz_$target: $(grep -E '^Done' "$log" || echo done)"
done

if [[ -f tests/e2e/run.sh ]]; then
  echo "== host: end-to-end"
  CLACKMOOR_BUILD_DIR="$(cd "$build" && pwd)"
  export CLACKMOOR_BUILD_DIR
  bash tests/e2e/run.sh
  bash tests/e2e/castle.sh
  bash tests/e2e/first_seconds.sh
  echo "== host: end-to-end, saves and single instance"
  bash tests/e2e/saves.sh
  bash tests/e2e/window_modes.sh
  echo "== host: end-to-end, input devices read directly and hotkeys on any layout"
  bash tests/e2e/evdev.sh
  echo "== host: end-to-end, a headless Wayland session (weston)"
  bash tests/e2e/wayland.sh
  echo "== host: end-to-end, the page woken after a quiet minute"
  bash tests/e2e/wake.sh
fi
