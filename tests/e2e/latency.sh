#!/usr/bin/env bash
# A real key to the gold digits on screen, after a quiet spell each: the game
# runs on a nested Xephyr (real device input), key_latency.py presses a key
# through the outer display and watches the gold pill's pixels on the nested
# screen. Not part of the test run: each key waits out a quiet spell first.
# Prints each key's time and the median and 90th percentile beside the goal.
# Usage: latency.sh [keys] [quiet seconds] [mode: overlay or full]
# (default: 8 keys, 65 s, overlay). CLACKMOOR_BIN picks the binary.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/e2e/lib.sh"

keys="${1:-8}"
quiet="${2:-65}"
mode="${3:-overlay}"
pick_game_binary
need_tools Xvfb Xephyr openbox xdotool xwininfo python3
start_private_desktop
start_nested_display

game_env latency
if [[ "$mode" == overlay ]]; then start_game latency "$DISPLAY_NESTED" --overlay; else start_game latency "$DISPLAY_NESTED"; fi
log="$(game_log latency)"
wait_for_line "$log" ' page shown +' 60 || die "no \"page shown\" line"
sleep 3
win="$(game_window "$DISPLAY_NESTED")"
[[ -n "$win" ]] || die "no game window on the nested display"
read -r wx wy wh < <(DISPLAY=$DISPLAY_NESTED xwininfo -id "$win" |
  awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } /^  Height:/ { h = $NF } END { print x, y, h }')
# The gold pill, the first at the scene's top left. The strip is 222 px high
# below the chest field that a fresh game's first chest puts above it.
if [[ "$mode" == overlay ]]; then rx=$((wx + 2)) ry=$((wy + wh - 222 + 2)); else rx=$((wx + 14)) ry=$((wy + 14)); fi
[[ -n "${E2E_KEEP:-}" ]] && DISPLAY=$DISPLAY_NESTED import -window root "$E2E_TMP/latency-$mode.png"
export DISPLAY=$DISPLAY_OUTER
xdotool windowactivate --sync "$XEPHYR_WINDOW" 2>/dev/null || xdotool windowfocus --sync "$XEPHYR_WINDOW"
xdotool mousemove --window "$XEPHYR_WINDOW" 790 590
unset DISPLAY
echo "== a real key to the gold digits on screen, $mode, $keys keys after $quiet s quiet each"
python3 "$root/tests/e2e/key_latency.py" "$DISPLAY_OUTER" "$DISPLAY_NESTED" "$rx" "$ry" 90 18 "$keys" "$quiet" |
  sed -E 's/(p90 [0-9]+ ms.*)$/\1 (goal p90 under 60 ms)/'
stop_game latency
