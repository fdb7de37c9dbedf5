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
# CPU is read as the time consumed, not as a share of wall time, so other
# work on a shared machine disturbs it less: as ticks (utime + stime in
# /proc/<pid>/stat, which keeps the time of threads that ended, such as each
# save's writer) and, beside them, as the run time of the threads still alive
# (/proc/<pid>/task/*/schedstat, exact but blind to threads that ended).
# The idle goals are the game's own share above the engine's floor (the same
# host carrying a page that only pulls, tests/e2e/floor.sh): with
# CLACKMOOR_FLOOR_BIN set (floor.sh builds it as build/floor), every idle
# phase runs the game and then the floor, and prints the difference beside
# its goal. floor.sh itself runs the floor alone and prints its own goal.
# CLACKMOOR_SAVE names a save envelope every idle phase starts from (such as
# a late game: node tests/e2e/late_save.js > late.json); by default a fresh game.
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
pick_game_binary
game_bin=$bin
floor_bin="${CLACKMOOR_FLOOR_BIN:-}"
[[ -z "$floor_bin" || -x "$floor_bin" ]] || die "CLACKMOOR_FLOOR_BIN is not a program: $floor_bin"
# The floor measured alone (floor.sh): its own overlay goal.
is_floor="${CLACKMOOR_IS_FLOOR:-}"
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
  echo "start to page shown: median $(median "${shown[@]}") ms"
fi

# A plain X window over the whole screen, mapped until killed, so the game's
# big window is fully covered.
cover_screen() {
  DISPLAY=$DISPLAY_OUTER python3 "$root/tests/e2e/cover_window.py" &
  COVER_PID=$!
  E2E_PIDS+=($!)
  sleep 2
}

# idle_phase NAME MODE [ARGS...]: starts the program, lets it settle, and
# prints what every process consumed over $steady seconds; leaves the share of
# one core in IDLE_CPU and the memory of all processes in IDLE_PSS and
# IDLE_USS (MB).
idle_phase() {
  local name=$1 mode=$2
  shift 2
  game_env "$name"
  if [[ -n "${CLACKMOOR_SAVE:-}" ]]; then
    mkdir -p "$E2E_TMP/$name/data/Clackmoor"
    cp "$CLACKMOOR_SAVE" "$E2E_TMP/$name/data/Clackmoor/save.json"
  fi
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
  local ran_before
  ran_before=$(run_ns "${pids[@]}")
  host_threads_before="$(thread_ticks "$(game_pid "$name")")"
  sleep "$steady"
  local ran_after
  ran_after=$(run_ns "${pids[@]}")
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
  IDLE_CPU=$(awk -v t="$total" -v hz="$hz" -v s="$steady" 'BEGIN { printf "%.3f", 100 * t / hz / s }')
  local alive
  alive=$(awk -v a="$ran_before" -v b="$ran_after" -v s="$steady" 'BEGIN { printf "%.3f", 100 * (b - a) / 1e9 / s }')
  IDLE_PSS=$(awk -v p="$(memory_kb Pss "${pids[@]}")" 'BEGIN { printf "%.1f", p / 1024 }')
  IDLE_USS=$(awk -v a="$(memory_kb Private_Clean "${pids[@]}")" -v b="$(memory_kb Private_Dirty "${pids[@]}")" \
    'BEGIN { printf "%.1f", (a + b) / 1024 }')
  local goal=""
  [[ -n "$is_floor" && "$mode" == overlay ]] && goal=" (goal for the floor with the wake at rest: under 0.25 %)"
  echo "idle $mode: $IDLE_CPU % of one core, all processes (threads alive at the end: $alive %)$goal"
  echo "memory $mode: PSS $IDLE_PSS MB, USS $IDLE_USS MB, all processes"
  if wait_for_line "$log" ' page pull median ' 5; then
    echo "pull round trip $mode: $(grep ' page pull median ' "$log" | tail -1 | sed -E 's/.* page pull //; s/ \+[0-9]+ ms$//')"
  fi
  [[ "$mode" == covered ]] && kill "$COVER_PID" 2>/dev/null
  LAST_PHASE=$name
}

# The goals of the game's own share above the floor, by phase.
declare -A OWN_GOAL=([full]=0.3 [overlay]=0.1 [covered]=0.3)

# one_phase PHASE NAME: the idle phase of that window mode under NAME.
one_phase() {
  case $1 in
    full) idle_phase "$2" full ;;
    overlay) idle_phase "$2" overlay --overlay ;;
    covered) idle_phase "$2" covered ;;
    *) die "unknown phase $1" ;;
  esac
}

IFS=, read -r -a wanted <<<"$phases"
LAST_PHASE=""
for phase in "${wanted[@]}"; do
  bin=$game_bin
  one_phase "$phase" "$phase"
  if [[ -n "$floor_bin" ]]; then
    stop_game "$phase"
    read -r cpu pss uss <<<"$IDLE_CPU $IDLE_PSS $IDLE_USS"
    bin=$floor_bin
    echo "-- the floor, right after"
    one_phase "$phase" "floor-$phase"
    stop_game "floor-$phase"
    LAST_PHASE=""
    bin=$game_bin
    awk -v g="$cpu" -v f="$IDLE_CPU" -v m="$phase" -v goal="${OWN_GOAL[$phase]}" \
      'BEGIN { printf "the game'"'"'s own share, idle %s: %.2f %% of one core (game %.2f, floor %.2f; goal under %s %%)\n", m, g - f, g, f, goal }'
    awk -v p="$pss" -v fp="$IDLE_PSS" -v u="$uss" -v fu="$IDLE_USS" -v m="$phase" \
      'BEGIN { printf "game above the floor, %s: PSS %+.1f MB, USS %+.1f MB (goal under 30 MB)\n", m, p - fp, u - fu }'
  elif [[ "$phase" != "${wanted[-1]}" ]]; then
    stop_game "$phase"
  fi
done

# The burst arrives through XTEST, which the counter ignores, but each event
# still takes the input thread's whole path up to the counter.
if [[ -n "$LAST_PHASE" ]] && command -v python3 >/dev/null; then
  pid="$(game_pid "$LAST_PHASE")"
  before=$(thread_ticks "$pid" | awk '$1 == "cm-input" { print $2 }')
  sent=$(DISPLAY=$DISPLAY_OUTER python3 "$root/tests/e2e/motion_burst.py" 8000 10)
  after=$(thread_ticks "$pid" | awk '$1 == "cm-input" { print $2 }')
  awk -v t=$((${after:-0} - ${before:-0})) -v hz="$hz" -v r="$sent" \
    'BEGIN { printf "input thread under %d pointer motions/s: %.2f %% of one core over 10 s\n", r, 100 * t / hz / 10 }'
  stop_game "$LAST_PHASE"
fi
