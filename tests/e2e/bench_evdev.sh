#!/usr/bin/env bash
# The evdev backend's figures: the reading thread under a replayed 8000 Hz
# mouse and a device added while running (in process, bench_evdev), then the
# real host on a nested Xephyr with CLACKMOOR_INPUT=evdev and a fake tree of
# FIFOs: its input thread's share of a core under the same stream, and the
# keys counted when the X server sees keys too.
#   bash tests/e2e/bench_evdev.sh [seconds]
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/e2e/lib.sh"
seconds=${1:-10}
build="${CLACKMOOR_BUILD_DIR:-$root/build/host}"
bin="${CLACKMOOR_BIN:-$(find_binary "$build")}"
[[ -x "$bin" && -x "$build/bench/bench_evdev" ]] || die "build the host first (cmake --build build/host)"
need_tools Xvfb openbox Xephyr xdotool python3

echo "== in process"
"$build/bench/bench_evdev" "$seconds"

echo "== the real host"
start_private_desktop
start_nested_display
fake="$root/tests/e2e/evdev_fake.py"
tree="$E2E_TMP/input"
python3 "$fake" tree "$tree" event0:keyboard event1:mouse
exec {kb}<>"$tree/dev/event0" {mouse}<>"$tree/dev/event1"
game_env bench
CLACKMOOR_INPUT=evdev CLACKMOOR_EVDEV_DIR="$tree/dev" CLACKMOOR_SYSFS_INPUT="$tree/sys" start_game bench "$DISPLAY_NESTED"
log="$(game_log bench)"
wait_for_line "$log" ' page shown +' 60 || die "no \"page shown\" line"
sleep 3
pid="$(game_pid bench)"
tid=""
for task in /proc/"$pid"/task/*; do [[ "$(cat "$task/comm")" == cm-input ]] && tid="${task##*/}"; done
[[ -n "$tid" ]] || die "no cm-input thread"
# schedstat's first field: nanoseconds the thread ran.
ran_ns() { awk '{ print $1 }' /proc/"$pid"/task/"$tid"/schedstat; }
before=$(ran_ns)
start_ns=$(date +%s%N)
reports=$(python3 "$fake" stream "$tree/dev/event1" 8000 "$seconds")
wall_ns=$(($(date +%s%N) - start_ns))
after=$(ran_ns)
awk -v r="$reports" -v ran=$((after - before)) -v wall="$wall_ns" 'BEGIN {
  printf "8000 Hz mouse into the real host: %d reports (%.0f records/s); input thread %.1f ms of CPU = %.2f %% of one core (goal: under 1 %%)\n",
    r, 3 * r / (wall / 1e9), ran / 1e6, 100 * ran / wall }'

sleep 1
pulls=$(count_pulls "$log")
drive_xephyr_window keys "$(printf 'a %.0s' $(seq 50))"
python3 "$fake" keys "$tree/dev/event0" 200
sleep 2
read -r k _ <<<"$(sum_pulls "$log" "$pulls")"
echo "double counting: 200 device keys and 50 keys the X server also saw gave k=$k: $((k - 200)) counted twice or from X (goal: none)"
stop_game bench
