#!/usr/bin/env bash
# End-to-end run of the real program for its save and its single instance:
# unusable saves set aside byte for byte and named in the player's log, a
# read-only data folder told to the player, the modes of the data files, and
# ten copies started at once leaving exactly one (also over a stale socket and
# without XDG_RUNTIME_DIR). Same environment and summary as run.sh.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/e2e/lib.sh"

pick_game_binary
real_bin=$bin
need_tools Xvfb openbox xprop node setpriv
start_private_desktop

# Root passes every permission check; the games run without capabilities, so
# that a read-only folder is read-only to them too.
bin="$E2E_TMP/clackmoor-nocaps"
printf '#!/bin/sh\nexec setpriv --bounding-set=-all --inh-caps=-all "%s" "$@"\n' "$real_bin" >"$bin"
chmod +x "$bin"

data_of() { echo "$E2E_TMP/$1/data/Clackmoor"; }
mode_of() { stat -c %a "$1" 2>/dev/null; }
# log_has FILE TEXT: the player's log in the save envelope holds an entry with TEXT.
log_has() {
  node -e '
    const v = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    process.exit(Array.isArray(v.log) && v.log.some((e) => String(e.text).includes(process.argv[2])) ? 0 : 1);' "$1" "$2" 2>/dev/null
}

# --- a read-only data folder: started now, checked at the end (its page saves
# every 30 s) ------------------------------------------------------------------
game_env readonly
mkdir -p "$(data_of readonly)"
: >"$(data_of readonly)/clackmoor.log"
chmod 555 "$(data_of readonly)"
start_game readonly "$DISPLAY_OUTER"
wait_for_line "$(data_of readonly)/clackmoor.log" ' page shown +' 60 || fail "read-only folder: no \"page shown\" line"

# --- unusable saves ------------------------------------------------------------
write_bad_save() {
  case $1 in
    utf8) printf '{"state":{"v":2,"name":"Gr\xfc\xdf"},"log":[],"extra":{}}' ;;
    random) head -c 8192 /dev/urandom ;;
    large) node -e 'process.stdout.write(JSON.stringify({ state: { v: 2, pad: "x".repeat(4500000) }, log: [], extra: {} }))' ;;
    # The page reads 200,000 levels but cannot write them back.
    nested) node -e 'const n = 200000; process.stdout.write(`{"state":{"v":2},"log":[],"extra":{"ui":${"[".repeat(n)}${"]".repeat(n)}}}`)' ;;
  esac
}
declare -A REASON=([utf8]="not UTF-8" [random]="not UTF-8" [large]="larger than 4194304 bytes" [nested]="nested deeper than 1000 levels")
kinds=(utf8 random large nested)
for kind in "${kinds[@]}"; do
  game_env "$kind"
  mkdir -p "$(data_of "$kind")"
  write_bad_save "$kind" >"$E2E_TMP/$kind/original"
  cp "$E2E_TMP/$kind/original" "$(data_of "$kind")/save.json"
  start_game "$kind" "$DISPLAY_OUTER"
done
# A FIFO in place of the save (a hung network folder blocks the same way): the
# page must show as usual and SIGTERM must end the game.
game_env fifo
mkdir -p "$(data_of fifo)"
mkfifo "$(data_of fifo)/save.json"
fifo_started=$(date +%s%N)
start_game fifo "$DISPLAY_OUTER"
for kind in "${kinds[@]}"; do
  data="$(data_of "$kind")"
  wait_for_line "$data/clackmoor.log" ' save set aside as ' 60 || fail "$kind: no \"save set aside\" line"
  stop_game "$kind"
  kept="$(ls "$data" | grep '^save\.rejected-' | head -1)"
  if [[ -n "$kept" ]] && cmp -s "$data/$kept" "$E2E_TMP/$kind/original"; then
    pass "$kind: the unusable save is kept byte for byte as $kept"
  else
    fail "$kind: the unusable save was not kept byte for byte (found \"$kept\")"
  fi
  if grep -q "load: .*${REASON[$kind]}" "$data/clackmoor.log"; then pass "$kind: the reason is logged"; else fail "$kind: no \"load:\" line naming \"${REASON[$kind]}\""; fi
  if log_has "$data/save.json" "Your old save could not be used (save.json is ${REASON[$kind]}"; then
    pass "$kind: the player's log names the reason and the kept file"
  else
    fail "$kind: the player's log does not tell about the set-aside save"
  fi
done

data="$(data_of fifo)"
if wait_for_line "$data/clackmoor.log" ' page shown +' 60; then
  pass "FIFO save: the page shows ($(grep -m1 ' page shown +' "$data/clackmoor.log" | sed -E 's/^[^ ]+ [^ ]+ //'), $(( ($(date +%s%N) - fifo_started) / 1000000 )) ms after the start)"
else
  fail "FIFO save: no \"page shown\" line"
fi
wait_for_line "$data/clackmoor.log" ' save set aside as ' 30 || fail "FIFO save: no \"save set aside\" line"
stop_game fifo
if [[ "$(game_status fifo)" == 0 ]]; then pass "FIFO save: SIGTERM ends the game (status 0)"; else fail "FIFO save: SIGTERM gave $(game_status fifo)"; fi
kept="$(ls "$data" | grep '^save\.rejected-' | head -1)"
if [[ -n "$kept" && -p "$data/$kept" ]] && grep -q 'load: save.json is not a regular file' "$data/clackmoor.log"; then
  pass "FIFO save: refused as not a regular file and kept as $kept"
else
  fail "FIFO save: not refused and kept (found \"$kept\")"
fi

# --- modes of the data files (from the last game above) ------------------------
data="$(data_of large)"
modes="folder $(mode_of "$data") save.json $(mode_of "$data/save.json") webview $(mode_of "$data/webview")"
if [[ "$modes" == "folder 700 save.json 600 webview 700" ]]; then pass "modes: $modes"; else fail "modes: $modes (expected 700, 600, 700)"; fi

# --- ten copies at once --------------------------------------------------------
# A process that ended but was not waited for yet still answers kill -0.
running_now() {
  local state
  state="$(sed -E 's/^.*\) //' /proc/"$1"/stat 2>/dev/null | cut -d' ' -f1)"
  [[ -n "$state" && "$state" != Z && "$state" != X ]]
}

# ten_copies NAME [ENV ARGS]: starts ten copies in one environment at the same
# moment; sets RUNNING (copies still running once the others are gone), BAD
# (copies that exited non-zero) and GAME_PID[NAME] (the one that runs).
ten_copies() {
  local name=$1 pids=() pid i
  shift
  for ((i = 0; i < 10; i++)); do
    # shellcheck disable=SC2046
    env $(game_vars "$name" "$DISPLAY_OUTER") "$@" "$bin" >"$E2E_TMP/$name/copy$i.log" 2>&1 &
    pids+=($!)
    E2E_PIDS+=($!)
  done
  for ((i = 0; i < 300; i++)); do
    RUNNING=0
    for pid in "${pids[@]}"; do running_now "$pid" && RUNNING=$((RUNNING + 1)); done
    ((RUNNING <= 1)) && break
    sleep 0.1
  done
  sleep 1
  RUNNING=0
  BAD=0
  for pid in "${pids[@]}"; do
    if running_now "$pid"; then
      RUNNING=$((RUNNING + 1))
      GAME_PID[$name]=$pid
    else
      wait "$pid" || BAD=$((BAD + 1))
    fi
  done
}

game_env many
ten_copies many
if [[ "$RUNNING" == 1 && "$BAD" == 0 ]]; then pass "ten copies at once: one runs, nine exit 0"; else fail "ten copies at once: $RUNNING run, $BAD exited non-zero"; fi
if [[ -n "${GAME_PID[many]:-}" ]]; then
  kill -9 "${GAME_PID[many]}" 2>/dev/null
  wait "${GAME_PID[many]}" 2>/dev/null
fi
if [[ -S "$E2E_TMP/many/run/Clackmoor.sock" ]]; then
  ten_copies many
  if [[ "$RUNNING" == 1 && "$BAD" == 0 ]]; then pass "ten copies over a stale socket: one runs"; else fail "ten copies over a stale socket: $RUNNING run, $BAD exited non-zero"; fi
  [[ -n "${GAME_PID[many]:-}" ]] && stop_game many
else
  fail "no socket left behind by the killed instance"
fi

game_env norun
ten_copies norun env -u XDG_RUNTIME_DIR
fallback="$(data_of norun)/run"
if [[ "$RUNNING" == 1 && "$BAD" == 0 && -S "$fallback/Clackmoor.sock" && "$(mode_of "$fallback")" == 700 ]]; then
  pass "without XDG_RUNTIME_DIR: one runs, its socket in the private folder $fallback"
else
  fail "without XDG_RUNTIME_DIR: $RUNNING run, $BAD failed, folder mode $(mode_of "$fallback")"
fi
[[ -n "${GAME_PID[norun]:-}" ]] && stop_game norun

# --- a start while the running game ends -----------------------------------------
# SIGTERM to the running game, then at once one start (rounds 1-15) or ten
# (rounds 16-20): every round must end with exactly one game, the new one.
# The leaderboard takes connections and never answers, so each game's board
# request is still open as it ends and it takes its few seconds to let go.
silent_port_file="$E2E_TMP/silent.port"
python3 -c '
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(512)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
time.sleep(3600)' "$silent_port_file" &
E2E_PIDS+=($!)
wait_until 5 test -s "$silent_port_file" || die "the silent leaderboard did not start"
silent_board="http://127.0.0.1:$(cat "$silent_port_file")"
copy_in() {
  # shellcheck disable=SC2046
  env $(game_vars "$1" "$DISPLAY_OUTER") CLACKMOOR_BOARD_URL="$silent_board" "$bin" >>"$E2E_TMP/$1/copies.log" 2>&1 &
  COPY_PID=$!
  E2E_PIDS+=($!)
}
game_env race
copy_in race
GAME_PID[race]=$COPY_PID
race_log="$(data_of race)/clackmoor.log"
wait_for_line "$race_log" ' page shown +' 60 || fail "quit race: the first game shows no page"
race_bad=()
for ((round = 1; round <= 20; round++)); do
  old="${GAME_PID[race]}"
  first_line="$(head -1 "$race_log")"
  starts=1
  ((round > 15)) && starts=10
  kill -TERM "$old"
  pids=()
  for ((i = 0; i < starts; i++)); do copy_in race; pids+=("$COPY_PID"); done
  wait_gone "$old" 15 || { race_bad+=("round $round: the old game did not end"); kill -9 "$old"; }
  wait "$old" 2>/dev/null
  # The others hand over to the new game and end; wait for them to settle.
  for ((i = 0; i < 100; i++)); do
    alive=()
    for pid in "${pids[@]}"; do running_now "$pid" && alive+=("$pid"); done
    ((${#alive[@]} <= 1)) && break
    sleep 0.1
  done
  sleep 0.5
  alive=()
  for pid in "${pids[@]}"; do running_now "$pid" && alive+=("$pid") || wait "$pid" 2>/dev/null; done
  if ((${#alive[@]} != 1)); then
    race_bad+=("round $round: ${#alive[@]} games running")
    for pid in "${alive[@]}"; do kill -9 "$pid" 2>/dev/null; done
    copy_in race
    alive=("$COPY_PID")
  fi
  GAME_PID[race]=${alive[0]}
  # The new game empties the log as it starts.
  wait_until 30 eval '[[ "$(head -1 "$race_log")" != "$first_line" ]]' &&
    wait_for_line "$race_log" ' page shown +' 60 || race_bad+=("round $round: the new game shows no page")
done
if ((${#race_bad[@]} == 0)); then
  pass "quit race: 20 rounds of SIGTERM and an immediate start (1 or 10) each left exactly one game"
else
  fail "quit race: ${race_bad[*]}"
fi
stop_game race

# --- the read-only folder, after its page's 30-second save ------------------------
data="$(data_of readonly)"
if wait_for_line "$data/clackmoor.log" ' save: ' 45; then pass "read-only folder: the failed save is logged ($(grep -m1 ' save: ' "$data/clackmoor.log" | sed -E 's/^[^ ]+ [^ ]+ //'))"; else fail "read-only folder: no \"save:\" line"; fi
chmod 700 "$data"
sleep 1
stop_game readonly
if [[ -f "$data/save.json" ]] && log_has "$data/save.json" "Saving failed: "; then
  pass "read-only folder: the player was told (\"Saving failed\" in the log saved once the folder could be written)"
else
  fail "read-only folder: the player's log has no \"Saving failed\" entry"
fi

summary
