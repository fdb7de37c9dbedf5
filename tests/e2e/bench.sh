#!/usr/bin/env bash
# Figures of the real program on a private Xvfb with openbox (not part of the
# test run). Prints, with the goals beside them:
#  - start to "page shown" from the log's timing lines, over a few starts;
#  - idle cost in the big window, in the overlay and with the big window
#    covered by another window: CPU seconds each process (the host, the WebKit
#    web and network processes) consumed over the window, as a share of one
#    core, and the host's busiest threads;
#  - PSS and RSS of every process;
#  - the pull round trip as the page sees it (median and 90th percentile of
#    240 pulls, which the page logs once a minute in trace runs);
#  - the input thread's CPU under a burst of 8000 pointer motions per second.
# CPU is read as ticks consumed (utime + stime in /proc/<pid>/stat), not as a
# share of wall time, so other work on a shared machine disturbs it less.
# Usage: bench.sh [starts] [idle seconds per phase] [phases] [settle seconds];
# phases is a comma list of full, overlay, covered (default: all three); each
# phase measures after the page has been shown for the settle time (default
# 10 s; a longer one leaves the script engine's first compiles and
# collections out). CLACKMOOR_BIN picks the binary (default: the one under
# build/host).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/e2e/lib.sh"
source "$root/tests/e2e/proc_figures.sh"

starts="${1:-3}"
steady="${2:-60}"
phases="${3:-full,overlay,covered}"
settle="${4:-10}"
bin="${CLACKMOOR_BIN:-$(find_binary "${CLACKMOOR_BUILD_DIR:-$root/build/host}")}"
[[ -x "$bin" ]] || die "no clackmoor binary under build/host (build it first: bash tools/run.sh or tools/test-host.sh)"
need_tools Xvfb openbox xprop xdotool
start_private_desktop
hz=$(getconf CLK_TCK)

median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

if ((starts > 0)); then
  echo "== start to \"page shown\" ($starts starts)"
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
  echo "start to page shown: median $(median "${shown[@]}") ms (goal under 600 ms)"
fi

# A plain X window over the whole screen, mapped until killed, so the game's
# big window is fully covered.
cover_screen() {
  DISPLAY=$DISPLAY_OUTER python3 "$root/tests/e2e/cover_window.py" &
  COVER_PID=$!
  E2E_PIDS+=($!)
  sleep 2
}

# idle_phase NAME [ARGS...]: starts the game, lets it settle, and prints what
# every process consumed over $steady seconds.
idle_phase() {
  local name=$1 mode=$1
  shift
  game_env "$name"
  start_game "$name" "$DISPLAY_OUTER" "$@"
  local log
  log="$(game_log "$name")"
  wait_for_line "$log" ' page shown +' 60 || die "$name: no \"page shown\" line"
  sleep "$settle"
  [[ "$mode" == covered ]] && cover_screen
  echo "== idle, $mode, over $steady s, $settle s after the page was shown"
  mapfile -t pids < <(process_tree "$(game_pid "$name")")
  declare -A before=()
  local pid total=0 t
  for pid in "${pids[@]}"; do before[$pid]=$(cpu_ticks "$pid"); done
  host_threads_before="$(thread_ticks "$(game_pid "$name")")"
  sleep "$steady"
  for pid in "${pids[@]}"; do
    t=$(($(cpu_ticks "$pid") - before[$pid]))
    total=$((total + t))
    printf '  %-16s %6.2f CPU s  %5.2f %%  PSS %6.1f MB  RSS %6.1f MB\n' "$(cat /proc/"$pid"/comm 2>/dev/null)" \
      "$(awk -v t="$t" -v hz="$hz" 'BEGIN { print t / hz }')" \
      "$(awk -v t="$t" -v hz="$hz" -v s="$steady" 'BEGIN { print 100 * t / hz / s }')" \
      "$(awk -v k="$(memory_kb Pss "$pid")" 'BEGIN { print k / 1024 }')" \
      "$(awk -v k="$(memory_kb Rss "$pid")" 'BEGIN { print k / 1024 }')"
  done
  echo "  host threads (CPU s): $(thread_growth "$host_threads_before" "$(thread_ticks "$(game_pid "$name")")" "$hz")"
  awk -v t="$total" -v hz="$hz" -v s="$steady" -v m="$mode" -v g="$([[ $mode == full ]] && echo 1.5 || echo 0.5)" \
    'BEGIN { printf "idle %s: %.2f %% of one core, all processes (goal under %s %%)\n", m, 100 * t / hz / s, g }'
  awk -v p="$(memory_kb Pss "${pids[@]}")" -v m="$mode" 'BEGIN { printf "PSS %s: %.1f MB, all processes (goal under 180 MB)\n", m, p / 1024 }'
  if wait_for_line "$log" ' page pull median ' $((steady < 70 ? 70 - steady : 5)); then
    echo "pull round trip $mode: $(grep ' page pull median ' "$log" | tail -1 | sed -E 's/.* page pull //; s/ \+[0-9]+ ms$//') (goal p90 under 2 ms)"
  fi
  [[ "$mode" == covered ]] && kill "$COVER_PID" 2>/dev/null
  LAST_PHASE=$name
}

IFS=, read -r -a wanted <<<"$phases"
LAST_PHASE=""
for phase in "${wanted[@]}"; do
  case $phase in
    full) idle_phase full ;;
    overlay) idle_phase overlay --overlay ;;
    covered) idle_phase covered ;;
    *) die "unknown phase $phase" ;;
  esac
  [[ "$phase" == "${wanted[-1]}" ]] || stop_game "$phase"
done

# The burst arrives through XTEST, which the counter ignores, but each event
# still takes the input thread's whole path up to the counter.
if [[ -n "$LAST_PHASE" ]] && command -v python3 >/dev/null; then
  pid="$(game_pid "$LAST_PHASE")"
  before=$(thread_ticks "$pid" | awk '$1 == "cm-input" { print $2 }')
  sent=$(DISPLAY=$DISPLAY_OUTER python3 "$root/tests/e2e/motion_burst.py" 8000 10)
  after=$(thread_ticks "$pid" | awk '$1 == "cm-input" { print $2 }')
  awk -v t=$((${after:-0} - ${before:-0})) -v hz="$hz" -v r="$sent" \
    'BEGIN { printf "input thread under %d pointer motions/s: %.2f %% of one core over 10 s (goal under 1 %%)\n", r, 100 * t / hz / 10 }'
  stop_game "$LAST_PHASE"
fi
