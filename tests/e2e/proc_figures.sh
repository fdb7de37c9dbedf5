# What the game's processes consume, read from /proc: shared by bench.sh and
# soak.sh. CPU in clock ticks (utime + stime), memory in kB.

# process_tree PID: PID and every process below it (the WebKit web and network processes).
process_tree() {
  local pid=$1 child
  echo "$pid"
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do process_tree "$child"; done
}

# cpu_ticks PID...: ticks consumed so far by these processes together.
cpu_ticks() {
  local pid total=0
  for pid in "$@"; do
    [[ -r /proc/$pid/stat ]] || continue
    total=$((total + $(sed -E 's/^.*\) //' /proc/"$pid"/stat | awk '{ print $12 + $13 }')))
  done
  echo "$total"
}

# run_ns PID...: nanoseconds every thread of these processes has run so far
# (/proc/<pid>/task/*/schedstat): exact where ticks count in 10 ms steps.
run_ns() {
  local pid
  for pid in "$@"; do cat /proc/"$pid"/task/*/schedstat 2>/dev/null; done | awk '{ t += $1 } END { printf "%d\n", t }'
}

# memory_kb FIELD PID...: a field of smaps_rollup (Pss, Rss) summed over the processes.
memory_kb() {
  local field=$1 pid total=0 kb
  shift
  for pid in "$@"; do
    kb=$(awk -v f="$field:" '$1 == f { print $2 }' /proc/"$pid"/smaps_rollup 2>/dev/null)
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}

# thread_ticks PID: one line per thread name, "name ticks", threads of one name summed.
thread_ticks() {
  local task
  for task in /proc/"$1"/task/*; do
    printf '%s %s\n' "$(tr ' ' _ 2>/dev/null <"$task/comm")" "$(sed -E 's/^.*\) //' "$task/stat" 2>/dev/null | awk '{ print $12 + $13 }')"
  done | awk 'NF == 2 { t[$1] += $2 } END { for (n in t) print n, t[n] }'
}

# thread_growth BEFORE AFTER HZ: the threads that consumed anything between two
# thread_ticks readings, busiest first, as "name seconds".
thread_growth() {
  awk -v hz="$3" 'NR == FNR { b[$1] = $2; next } { d = $2 - b[$1]; if (d > 0) printf "%s %.2f\n", $1, d / hz }' \
    <(echo "$1") <(echo "$2") | sort -k2 -nr | head -6 | paste -sd' '
}

# web_threads_named PID NAME: how many threads of that name the WebKit web
# process below the game PID runs; empty when there is no web process.
web_threads_named() {
  local pid n=""
  for pid in $(process_tree "$1"); do
    [[ "$(cat /proc/"$pid"/comm 2>/dev/null)" == WebKitWebProces ]] || continue
    n=$(cat /proc/"$pid"/task/*/comm 2>/dev/null | grep -cx "$2")
  done
  echo "$n"
}
