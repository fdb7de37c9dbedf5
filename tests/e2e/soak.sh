#!/usr/bin/env bash
# A long run of the real program (not part of the test run): the big window
# inside a nested Xephyr display on a private Xvfb, with real keyboard and
# mouse input arriving through Xephyr all along (a few keys and moves every
# few seconds, a right click now and then). Every interval it prints the CPU
# each process consumed in it (ticks from /proc/<pid>/stat, as a share of one
# core) and the PSS of each, and the RSS of all together (PSS splits shared
# pages among every process mapping them, so other WebKit programs on the
# machine move it; RSS does not depend on them); at the end, the growth of both from the sixth of
# the run (the 10th minute of an hour) to its end, as means of three samples.
# Goal: under 5 % growth of CPU and of memory.
# Usage: soak.sh [minutes, default 60] [interval seconds, default 60];
# CLACKMOOR_BIN picks the binary (default: the one under build/host).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/e2e/lib.sh"
source "$root/tests/e2e/proc_figures.sh"

minutes="${1:-60}"
interval="${2:-60}"
pick_game_binary
need_tools Xvfb openbox Xephyr xdotool xprop
start_private_desktop
start_nested_display
hz=$(getconf CLK_TCK)

game_env soak
start_game soak "$DISPLAY_NESTED"
log="$(game_log soak)"
wait_for_line "$log" ' page shown +' 60 || die "no \"page shown\" line"
pid="$(game_pid soak)"

# Typing and mouse work through Xephyr, which hands it on as device input.
type_along() {
  local round=0 i
  export DISPLAY=$DISPLAY_OUTER
  xdotool windowactivate --sync "$XEPHYR_WINDOW" 2>/dev/null || xdotool windowfocus --sync "$XEPHYR_WINDOW"
  xdotool mousemove --window "$XEPHYR_WINDOW" 400 300
  while kill -0 "$pid" 2>/dev/null; do
    xdotool key --delay 120 a s d f j k l e r t 2>/dev/null
    for ((i = 0; i < 8; i++)); do xdotool mousemove_relative -- $((i % 2 ? -30 : 30)) $((i % 2 ? -12 : 12)) 2>/dev/null; sleep 0.1; done
    ((round++ % 6 == 0)) && xdotool click 3 2>/dev/null
    sleep 3
  done
}
type_along >/dev/null 2>&1 &
E2E_PIDS+=($!)

samples=$(((minutes * 60 + interval - 1) / interval))
cpu=()
pss=()
rss=()
echo "sample  minute   CPU %: host   web   net  all    PSS MB: host   web   net   all    RSS MB all  pulls with counts"
for ((n = 1; n <= samples; n++)); do
  mapfile -t pids < <(process_tree "$pid")
  counted=$(count_pulls "$log")
  declare -A before=()
  for p in "${pids[@]}"; do before[$p]=$(cpu_ticks "$p"); done
  sleep "$interval"
  kill -0 "$pid" 2>/dev/null || die "the game ended during sample $n"
  declare -A share=() mem=()
  all_t=0
  all_m=0
  all_r=0
  for p in "${pids[@]}"; do
    case "$p:$(cat /proc/"$p"/comm 2>/dev/null)" in
      "$pid":*) k=host ;; *:WebKitWebProces) k=web ;; *:WebKitNetworkPr) k=net ;; *) k=other ;;
    esac
    t=$(($(cpu_ticks "$p") - before[$p]))
    m=$(memory_kb Pss "$p")
    share[$k]=$((${share[$k]:-0} + t))
    mem[$k]=$((${mem[$k]:-0} + m))
    all_t=$((all_t + t))
    all_m=$((all_m + m))
    all_r=$((all_r + $(memory_kb Rss "$p")))
  done
  c=$(awk -v t="$all_t" -v hz="$hz" -v s="$interval" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
  cpu+=("$c")
  pss+=("$(awk -v k="$all_m" 'BEGIN { printf "%.1f", k / 1024 }')")
  rss+=("$(awk -v k="$all_r" 'BEGIN { printf "%.1f", k / 1024 }')")
  awk -v n="$n" -v min="$(awk -v n="$n" -v i="$interval" 'BEGIN { printf "%.1f", n * i / 60 }')" -v hz="$hz" -v s="$interval" \
    -v h="${share[host]:-0}" -v w="${share[web]:-0}" -v e="${share[net]:-0}" -v c="$c" \
    -v mh="${mem[host]:-0}" -v mw="${mem[web]:-0}" -v me="${mem[net]:-0}" -v ma="$all_m" -v r="${rss[-1]}" -v q=$(($(count_pulls "$log") - counted)) \
    'BEGIN { f = 100 / hz / s; printf "%6d %7s %12.2f %5.2f %5.2f %5.2f %13.1f %5.1f %5.1f %5.1f %13s %18d\n",
             n, min, h * f, w * f, e * f, c, mh / 1024, mw / 1024, me / 1024, ma / 1024, r, q }'
done

# Means of three samples around the sixth of the run and at its end.
mean3() {
  local -n list=$1
  local at=$2
  printf '%s\n' "${list[@]}" | awk -v a="$at" 'NR >= a - 1 && NR <= a + 1 { s += $1; n++ } END { printf "%.3f", n ? s / n : 0 }'
}
if ((samples >= 6)); then
  first=$(((samples + 5) / 6))
  ((first < 2)) && first=2
  last=$((samples - 1))
  for what in cpu pss rss; do
    a=$(mean3 "$what" "$first")
    b=$(mean3 "$what" "$last")
    awk -v w="$what" -v a="$a" -v b="$b" -v f="$first" -v l="$samples" \
      'BEGIN { printf "%s: %.2f at sample %d, %.2f at the end (%d): growth %+.1f %% (goal under 5 %%)\n",
               (w == "cpu" ? "CPU % of one core" : w == "pss" ? "PSS MB" : "RSS MB"), a, f, b, l, (a > 0 ? 100 * (b - a) / a : 0) }'
  done
fi
stop_game soak
