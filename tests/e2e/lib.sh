# Helpers for the end-to-end scripts: private X servers, starting and stopping
# the game, reading its log. Every process started here is stopped on exit.

E2E_TMP="$(mktemp -d "${TMPDIR:-/tmp}/clackmoor-e2e.XXXXXX")"
E2E_PIDS=()
E2E_PASSED=0
E2E_FAILED=0
declare -A GAME_PID GAME_STATUS

e2e_cleanup() {
  local i
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${E2E_PIDS[i]}" 2>/dev/null
  done
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    wait_gone "${E2E_PIDS[i]}" 5 || kill -9 "${E2E_PIDS[i]}" 2>/dev/null
  done
  [[ -n "${E2E_KEEP:-}" ]] && { echo "kept $E2E_TMP"; return; }
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT
trap 'exit 130' INT TERM

die() { echo "e2e: $*" >&2; exit 2; }
pass() { echo "PASS  $*"; E2E_PASSED=$((E2E_PASSED + 1)); }
fail() { echo "FAIL  $*"; E2E_FAILED=$((E2E_FAILED + 1)); }

summary() {
  echo "e2e: $E2E_PASSED passed, $E2E_FAILED failed"
  if ((E2E_FAILED > 0)); then
    local log
    for log in "$E2E_TMP"/*/data/*/clackmoor.log; do
      [[ -f "$log" ]] && { echo "--- $log"; cat "$log"; }
    done
    exit 1
  fi
  exit 0
}

need_tools() {
  local tool missing=()
  for tool in "$@"; do command -v "$tool" >/dev/null || missing+=("$tool"); done
  ((${#missing[@]} == 0)) || die "missing ${missing[*]} (run: bash tools/setup.sh)"
}

find_binary() {
  find "$1" -type f -name clackmoor -perm -u+x 2>/dev/null | head -1
}

# Sets bin to the program under test: CLACKMOOR_BIN, else the one built under
# CLACKMOOR_BUILD_DIR (default build/host); ends the script when there is none.
pick_game_binary() {
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  bin="${CLACKMOOR_BIN:-$(find_binary "${CLACKMOOR_BUILD_DIR:-$root/build/host}")}"
  [[ -x "$bin" ]] || die "no clackmoor binary under build/host (build it first: bash tools/test-host.sh)"
}

wait_gone() {
  local pid=$1 seconds=$2 i
  for ((i = 0; i < seconds * 10; i++)); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# wait_for_line FILE TEXT SECONDS: waits until FILE holds a line with TEXT.
wait_for_line() {
  local file=$1 text=$2 seconds=$3 i
  for ((i = 0; i < seconds * 10; i++)); do
    grep -qF -- "$text" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# start_x NAME COMMAND...: starts an X server that writes its display number
# to fd 3 (-displayfd) and sets DISPLAY_<NAME>.
start_x() {
  local name=$1 fifo="$E2E_TMP/$1.displayfd" number="" i
  shift
  : >"$fifo"
  "$@" -displayfd 3 3>"$fifo" >"$E2E_TMP/$name.log" 2>&1 &
  E2E_PIDS+=($!)
  for ((i = 0; i < 100; i++)); do
    number="$(tr -dc 0-9 <"$fifo")"
    [[ -n "$number" ]] && break
    sleep 0.1
  done
  [[ -n "$number" ]] || { cat "$E2E_TMP/$name.log" >&2; die "$name did not start"; }
  printf -v "DISPLAY_${name^^}" ':%s' "$number"
}

start_private_desktop() {
  unset WAYLAND_DISPLAY
  export NO_AT_BRIDGE=1
  start_x outer Xvfb -screen 0 "${E2E_SCREEN:-1280x800}x24" -nolisten tcp -noreset
  DISPLAY=$DISPLAY_OUTER openbox --sm-disable --config-file "$(dirname "${BASH_SOURCE[0]}")/openbox-rc.xml" \
    >"$E2E_TMP/openbox.log" 2>&1 &
  E2E_PIDS+=($!)
  local i
  for ((i = 0; i < 50; i++)); do
    DISPLAY=$DISPLAY_OUTER xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  die "openbox did not start"
}

# start_shot_desktop ROOT: for the screenshot scripts, sets bin (the game)
# and shots (their folder, made), and starts a private desktop.
start_shot_desktop() {
  pick_game_binary
  need_tools Xvfb openbox xdotool xprop import node
  shots="${E2E_SHOTS:-$1/build/e2e-shots}"
  mkdir -p "$shots"
  start_private_desktop
}

start_nested_display() {
  DISPLAY=$DISPLAY_OUTER start_x nested Xephyr -screen 800x600 -nolisten tcp -noreset -title clackmoor-e2e-xephyr
  XEPHYR_WINDOW="$(DISPLAY=$DISPLAY_OUTER xdotool search --sync --name clackmoor-e2e-xephyr | head -1)"
  [[ -n "$XEPHYR_WINDOW" ]] || die "no Xephyr window on the outer display"
}

# game_env NAME: private data and runtime folders for one game.
game_env() {
  mkdir -p "$E2E_TMP/$1/data" "$E2E_TMP/$1/run" "$E2E_TMP/$1/cache" "$E2E_TMP/$1/config"
  chmod 700 "$E2E_TMP/$1/run"
}

# game_vars NAME DISPLAY: the environment of one game, for env.
game_vars() {
  local name=$1 display=$2
  echo DISPLAY="$display" XDG_DATA_HOME="$E2E_TMP/$name/data" XDG_RUNTIME_DIR="$E2E_TMP/$name/run" \
    XDG_CACHE_HOME="$E2E_TMP/$name/cache" XDG_CONFIG_HOME="$E2E_TMP/$name/config" CLACKMOOR_TRACE=1
}

# start_game NAME DISPLAY [ARGS...]
start_game() {
  local name=$1 display=$2 i
  shift 2
  # shellcheck disable=SC2046 # the folders hold no spaces (mktemp)
  env $(game_vars "$name" "$display") "$bin" "$@" >"$E2E_TMP/$name/stdout.log" 2>&1 &
  GAME_PID[$name]=$!
  E2E_PIDS+=($!)
  for ((i = 0; i < 300; i++)); do
    [[ -n "$(ls "$E2E_TMP/$name/data" 2>/dev/null)" ]] && return 0
    sleep 0.1
  done
}

# run_game_once NAME DISPLAY: a second start, which must end by itself.
run_game_once() {
  # shellcheck disable=SC2046
  env $(game_vars "$1" "$2") timeout 20 "$bin" >"$E2E_TMP/$1/second.log" 2>&1
}

game_pid() { echo "${GAME_PID[$1]}"; }
game_status() { echo "${GAME_STATUS[$1]:-none}"; }
game_log() { echo "$E2E_TMP/$1/data/$(ls "$E2E_TMP/$1/data" 2>/dev/null | head -1)/clackmoor.log"; }

# Sends SIGTERM and records the exit status.
stop_game() {
  local pid="${GAME_PID[$1]}"
  kill -TERM "$pid" 2>/dev/null
  if wait_gone "$pid" 15; then
    wait "$pid"
    GAME_STATUS[$1]=$?
  else
    kill -9 "$pid" 2>/dev/null
    GAME_STATUS[$1]="hung"
  fi
}

# The start line, then the timing lines in their order with rising times.
check_start_lines() {
  local log=$1 stamp='^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6} '
  if head -1 "$log" | grep -Eq "${stamp}start [0-9]{4}\.[0-9]{2}\.[0-9]{2}\.[0-9]{4}-.+$"; then
    pass "log starts with \"start <version>\""
  else
    fail "first log line is not the start line: $(head -1 "$log")"
  fi
  local expected=(server webview hooks "page script" "page shown") got
  got="$(grep -E "${stamp}[a-z ]+ \+[0-9]+ ms$" "$log" | sed -E "s|${stamp}||; s| \+[0-9]+ ms$||" | head -5 | paste -sd,)"
  if [[ "$got" == "server,webview,hooks,page script,page shown" ]]; then
    pass "timing lines in order: $got"
  else
    fail "timing lines are \"$got\", expected \"$(IFS=,; echo "${expected[*]}")\""
  fi
  if grep -E "${stamp}[a-z ]+ \+[0-9]+ ms$" "$log" | head -5 | sed -E 's/.* \+([0-9]+) ms$/\1/' | sort -nc 2>/dev/null; then
    pass "timing lines rise: $(timing_summary "$log")"
  else
    fail "timing lines do not rise: $(timing_summary "$log")"
  fi
}

timing_summary() {
  grep -E ' \+[0-9]+ ms$' "$1" | head -5 | sed -E 's/^[^ ]+ [^ ]+ //' | paste -sd' '
}

count_pulls() { grep -c ' pull {' "$1" 2>/dev/null || true; }
pulls_after() { grep ' pull {' "$1" | tail -n +"$(($2 + 1))" | sed -E 's/^[^ ]+ [^ ]+ //' | paste -sd' '; }

# sum_pulls LOG N: "keys clicks metres" summed over the pull lines after the first N.
sum_pulls() {
  grep ' pull {' "$1" | tail -n +"$(($2 + 1))" | sed -E 's/.* pull //' | awk '
    { if (match($0, /"k":[0-9]+/)) k += substr($0, RSTART + 4, RLENGTH - 4)
      if (match($0, /"c":[0-9]+/)) c += substr($0, RSTART + 4, RLENGTH - 4)
      if (match($0, /"m":[0-9.eE+-]+/)) m += substr($0, RSTART + 4, RLENGTH - 4) }
    END { printf "%d %d %.6f\n", k, c, m }'
}

# game_window DISPLAY: the id of the game's window (class clackmoor, titled Clackmoor…).
game_window() {
  local window name
  for window in $(DISPLAY=$1 xdotool search --sync --class clackmoor 2>/dev/null); do
    name="$(DISPLAY=$1 xdotool getwindowname "$window" 2>/dev/null)"
    [[ "$name" == Clackmoor* ]] && { echo "$window"; return; }
  done
}

# window_title DISPLAY: the title of the game's window.
window_title() {
  local window
  window="$(game_window "$1")"
  [[ -n "$window" ]] && DISPLAY=$1 xdotool getwindowname "$window" 2>/dev/null
}

# frame_of DISPLAY WINDOW: "WIDTHxHEIGHT+X+Y" of the window's outer frame
# (the client area and the window manager's _NET_FRAME_EXTENTS), followed by
# " hidden" while it is not mapped.
frame_of() {
  local extents
  [[ -n "$2" ]] || { echo "no window"; return; }
  extents="$(DISPLAY=$1 xprop -id "$2" _NET_FRAME_EXTENTS 2>/dev/null | sed -nE 's/.*= ([0-9, ]+)$/\1/p' | tr -d ' ')"
  DISPLAY=$1 xwininfo -id "$2" 2>/dev/null | awk -v e="${extents:-0,0,0,0}" '
    BEGIN { split(e, f, ",") }
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^  Width:/ { w = $NF } /^  Height:/ { h = $NF } /Map State:/ { m = $NF }
    END { printf "%dx%d+%d+%d%s\n", w + f[1] + f[2], h + f[3] + f[4], x - f[1], y - f[3], (m == "IsViewable" ? "" : " hidden") }'
}

# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds.
wait_until() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# frame_is DISPLAY WINDOW FRAME: the window's frame_of is FRAME now.
# FRAME may list alternatives separated by "|".
frame_is() { [[ "|$3|" == *"|$(frame_of "$1" "$2")|"* ]]; }

# drive_xephyr_window keys "a b" clicks N moves N | hotkey COMBO: XTEST input
# on the outer display aimed at the Xephyr window, which hands it to its own
# display as its keyboard and mouse.
drive_xephyr_window() {
  local keys="" clicks=0 moves=0 hotkey="" i
  while (($#)); do
    case $1 in
      keys) keys=$2 ;;
      clicks) clicks=$2 ;;
      moves) moves=$2 ;;
      hotkey) hotkey=$2 ;;
    esac
    shift 2
  done
  export DISPLAY=$DISPLAY_OUTER
  xdotool windowactivate --sync "$XEPHYR_WINDOW" 2>/dev/null || xdotool windowfocus --sync "$XEPHYR_WINDOW"
  xdotool mousemove --window "$XEPHYR_WINDOW" 200 200
  sleep 0.3
  for ((i = 0; i < moves; i++)); do xdotool mousemove_relative 25 15; sleep 0.05; done
  [[ -n "$keys" ]] && xdotool key --delay 60 $keys
  for ((i = 0; i < clicks; i++)); do xdotool click 1; sleep 0.05; done
  [[ -n "$hotkey" ]] && xdotool key "$hotkey"
  unset DISPLAY
}

# save_field FILE PATH: one field of a save envelope (a dotted path), empty when
# the file or the field is missing or the text is not JSON.
save_field() {
  node -e '
    try {
      let v = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
      for (const k of process.argv[2].split(".")) v = v[k];
      if (v !== undefined) console.log(v);
    } catch (e) {}' "$1" "$2" 2>/dev/null
}
