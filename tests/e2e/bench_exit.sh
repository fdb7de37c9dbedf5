#!/usr/bin/env bash
# Figures of the real program's end (not part of the test run): the time from
# the "quit" log line to the process being gone, and from SIGTERM to gone, over
# a few runs on a private Xvfb. Goal: under 500 ms after "quit".
# Usage: bench_exit.sh [runs]; CLACKMOOR_BIN picks the binary.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/e2e/lib.sh"

runs="${1:-5}"
pick_game_binary
need_tools Xvfb openbox xprop
start_private_desktop

now_s() { date +%s.%N; }
# Seconds since the epoch of a log line's stamp ("2026/12/15 11:30:01.123456").
line_s() { date -d "$(echo "$1" | cut -d' ' -f1-2 | tr / -)" +%s.%N; }

after_quit=()
after_term=()
for ((run = 1; run <= runs; run++)); do
  game_env "exit$run"
  start_game "exit$run" "$DISPLAY_OUTER"
  log="$(game_log "exit$run")"
  wait_for_line "$log" ' page shown +' 60 || die "run $run: no \"page shown\" line"
  sleep 2  # the page's connections are idle now, as in play
  pid="$(game_pid "exit$run")"
  term=$(now_s)
  kill -TERM "$pid"
  while kill -0 "$pid" 2>/dev/null && [[ "$(sed -E 's/^.*\) //' /proc/"$pid"/stat 2>/dev/null | cut -d' ' -f1)" != Z ]]; do sleep 0.005; done
  gone=$(now_s)
  wait "$pid" 2>/dev/null
  quit_line="$(grep -m1 ' quit$' "$log")"
  [[ -n "$quit_line" ]] || die "run $run: no \"quit\" line"
  after_quit+=("$(awk -v a="$(line_s "$quit_line")" -v b="$gone" 'BEGIN { printf "%d", (b - a) * 1000 }')")
  after_term+=("$(awk -v a="$term" -v b="$gone" 'BEGIN { printf "%d", (b - a) * 1000 }')")
  echo "run $run: gone ${after_quit[-1]} ms after \"quit\", ${after_term[-1]} ms after SIGTERM"
done
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
echo "exit after \"quit\": median $(median "${after_quit[@]}") ms (goal under 500 ms); after SIGTERM: median $(median "${after_term[@]}") ms"
