#!/usr/bin/env bash
# Figures of the real program on a private Xvfb with openbox (not part of the
# test run): start-up to "page shown" from the log's timing lines, CPU share of
# one core and PSS/RSS of the host plus its WebKit processes over a steady
# minute with the page pulling every 250 ms, and the pull round trip as the
# page sees it, and the input thread's CPU share under a burst of 8000 pointer
# motions per second. Goals: under 700 ms, under 1 % CPU, under 200 MB PSS,
# under 1 ms median, well under 1 % for the burst. Usage: bench.sh [starts] [steady seconds]; CLACKMOOR_BIN picks
# the binary (default: the one under build/host); BENCH_MODE=overlay measures
# the steady minute in the overlay (goals there: under 0.5 % CPU, under 200 MB).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/e2e/lib.sh"

starts="${1:-3}"
steady="${2:-60}"
bin="${CLACKMOOR_BIN:-$(find_binary "${CLACKMOOR_BUILD_DIR:-$root/build/host}")}"
[[ -x "$bin" ]] || die "no clackmoor binary under build/host (build it first: bash tools/run.sh or tools/test-host.sh)"
need_tools Xvfb openbox xprop
start_private_desktop

# The host and every process below it (the WebKit web and network processes).
process_tree() {
  local pid=$1 child
  echo "$pid"
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do process_tree "$child"; done
}

cpu_ticks() {
  local pid total=0
  for pid in "$@"; do
    [[ -r /proc/$pid/stat ]] || continue
    total=$((total + $(sed -E 's/^.*\) //' /proc/"$pid"/stat | awk '{ print $12 + $13 }')))
  done
  echo "$total"
}

memory_kb() {
  local field=$1 pid total=0
  shift
  for pid in "$@"; do
    total=$((total + $(awk -v f="$field:" '$1 == f { print $2 }' /proc/"$pid"/smaps_rollup 2>/dev/null || echo 0)))
  done
  echo "$total"
}

echo "== start-up to \"page shown\" ($starts starts)"
shown=()
for ((run = 1; run <= starts; run++)); do
  game_env "start$run"
  start_game "start$run" "$DISPLAY_OUTER"
  log="$(game_log "start$run")"
  wait_for_line "$log" ' page shown +' 60 || die "run $run: no \"page shown\" line"
  echo "run $run: $(timing_summary "$log")"
  shown+=("$(grep ' page shown +' "$log" | sed -E 's/.* \+([0-9]+) ms$/\1/')")
  stop_game "start$run"
done
median_shown="$(printf '%s\n' "${shown[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')"
echo "start-up to page shown: median $median_shown ms (goal under 700 ms)"

echo "== steady state over $steady s${BENCH_MODE:+ in the $BENCH_MODE}"
game_env steady
start_args=()
[[ "${BENCH_MODE:-}" == overlay ]] && start_args=(--overlay)
start_game steady "$DISPLAY_OUTER" "${start_args[@]}"
log="$(game_log steady)"
wait_for_line "$log" ' page shown +' 60 || die "steady: no \"page shown\" line"
sleep 10
mapfile -t pids < <(process_tree "$(game_pid steady)")
declare -A before
for pid in "${pids[@]}"; do before[$pid]=$(cpu_ticks "$pid"); done
ticks_before=$(cpu_ticks "${pids[@]}")
sleep "$steady"
ticks_after=$(cpu_ticks "${pids[@]}")
hz=$(getconf CLK_TCK)
pss=$(memory_kb Pss "${pids[@]}")
rss=$(memory_kb Rss "${pids[@]}")
for pid in "${pids[@]}"; do
  printf '  %-16s PSS %6d kB  RSS %6d kB  CPU %5.2f %%\n' "$(cat /proc/"$pid"/comm 2>/dev/null)" \
    "$(memory_kb Pss "$pid")" "$(memory_kb Rss "$pid")" \
    "$(awk -v t=$(($(cpu_ticks "$pid") - before[$pid])) -v hz="$hz" -v s="$steady" 'BEGIN { print 100 * t / hz / s }')"
done
awk -v t=$((ticks_after - ticks_before)) -v hz="$hz" -v s="$steady" \
  'BEGIN { printf "CPU: %.2f %% of one core (goal under 1 %%)\n", 100 * t / hz / s }'
awk -v p="$pss" -v r="$rss" 'BEGIN { printf "memory: PSS %.1f MB, RSS %.1f MB (goal under 200 MB PSS)\n", p / 1024, r / 1024 }'
wait_for_line "$log" ' page pull median ' 30 &&
  echo "pull round trip seen by the page: $(grep ' page pull median ' "$log" | tail -1 | sed -E 's/.* page pull //; s/ \+[0-9]+ ms$//') (goal under 1 ms median)"

# The burst arrives through XTEST, which the counter ignores, but each event
# still takes the input thread's whole path up to the counter.
input_ticks() {
  local task
  for task in /proc/"$1"/task/*; do
    [[ "$(cat "$task/comm" 2>/dev/null)" == cm-input ]] &&
      sed -E 's/^.*\) //' "$task/stat" | awk '{ print $12 + $13 }' && return
  done
  echo 0
}
if command -v python3 >/dev/null; then
  before=$(input_ticks "$(game_pid steady)")
  sent=$(DISPLAY=$DISPLAY_OUTER python3 "$root/tests/e2e/motion_burst.py" 8000 10)
  after=$(input_ticks "$(game_pid steady)")
  awk -v t=$((after - before)) -v hz="$hz" -v r="$sent" \
    'BEGIN { printf "input thread under %d pointer motions/s: %.2f %% of one core over 10 s (goal well under 1 %%)\n", r, 100 * t / hz / 10 }'
fi
stop_game steady
