#!/usr/bin/env bash
# The host's wake, end to end: after a quiet spell the page pulls only once a
# second, and a real key press through a nested Xephyr must still reach the
# page at once, woken by the host, counted once.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/e2e/lib.sh"

pick_game_binary
need_tools Xvfb Xephyr openbox xdotool
start_private_desktop
start_nested_display

# A log line's local time in nanoseconds since the epoch.
line_ns() { date -d "$(echo "$1" | cut -d' ' -f1,2 | tr / -)" +%s%N; }

game_env wake
start_game wake "$DISPLAY_NESTED" --overlay
log="$(game_log wake)"
wait_for_line "$log" ' page shown +' 60 || die "no \"page shown\" line"
export DISPLAY=$DISPLAY_OUTER
xdotool windowactivate --sync "$XEPHYR_WINDOW" 2>/dev/null || xdotool windowfocus --sync "$XEPHYR_WINDOW"
xdotool mousemove --window "$XEPHYR_WINDOW" 200 200
# A quiet spell of a minute on both sides, and a little more.
sleep 63
pulls_before=$(count_pulls "$log")
wakes_before=$(grep -c ' wake$' "$log")
sent=$(date +%s%N)
xdotool key a
unset DISPLAY
wait_until 5 test "$(count_pulls "$log")" -gt "$pulls_before"
pull="$(grep ' pull {' "$log" | tail -n +"$((pulls_before + 1))" | head -1)"
if [[ -z "$pull" ]]; then
  fail "no pull with the key after the quiet spell"
else
  ms=$((($(line_ns "$pull") - sent) / 1000000))
  if (($(grep -c ' wake$' "$log") == wakes_before + 1)); then pass "the key after a quiet spell woke the page once"; else fail "no wake line after the key"; fi
  # Unwoken, the slow pull would take it 0 to 1000 ms later.
  if ((ms < 250)); then pass "the key reached the page $ms ms after it was sent"; else fail "the key reached the page only after $ms ms"; fi
  sleep 2
  totals="$(sum_pulls "$log" "$pulls_before")"
  if [[ "${totals%% *}" == 1 ]]; then pass "the key counted once: $totals"; else fail "expected one key after the wake, got: $totals"; fi
fi
stop_game wake
summary
