#!/usr/bin/env bash
# End-to-end run of the real clackmoor program on a private X server (Xvfb with
# openbox): start-up and its log, the hand-over of a second start, counting of
# real device input through a nested Xephyr, and XTEST input counting nothing.
# Builds nothing: tools/test-host.sh builds build/host first and passes it as
# CLACKMOOR_BUILD_DIR; CLACKMOOR_BIN picks another binary. Needs no display of
# its own; prints a pass/fail summary and exits non-zero when a check fails.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/e2e/lib.sh"
source "$root/tests/e2e/proc_figures.sh"

pick_game_binary
need_tools Xvfb openbox Xephyr xdotool xprop
start_private_desktop

# --- the game on the outer display ----------------------------------------
game_env outer
start_game outer "$DISPLAY_OUTER"
log_outer="$(game_log outer)"
if wait_for_line "$log_outer" ' page shown +' 60; then pass "page shown within 60 s"; else fail "no \"page shown\" line within 60 s"; fi
check_start_lines "$log_outer"

title="$(window_title "$DISPLAY_OUTER")"
if [[ "$title" == Clackmoor* ]]; then pass "window of class clackmoor titled \"$title\""; else fail "no window of class clackmoor with the title (got \"$title\")"; fi
# The window carries the game's icon from the build folder too.
if DISPLAY=$DISPLAY_OUTER xprop -id "$(game_window "$DISPLAY_OUTER")" -notype 32c _NET_WM_ICON |
  node "$root/tests/package/wm_icon.js" "$root/host/desktop/icons/clackmoor-48.png" >"$E2E_TMP/icon.txt"; then
  pass "_NET_WM_ICON is the game's icon ($(head -1 "$E2E_TMP/icon.txt"))"
else
  fail "_NET_WM_ICON: $(paste -sd' ' "$E2E_TMP/icon.txt")"
fi

lines_before=$(wc -l <"$log_outer")
second_status=0
run_game_once outer "$DISPLAY_OUTER" || second_status=$?
if [[ $second_status -eq 0 ]]; then pass "second start exits 0"; else fail "second start exited $second_status"; fi
if kill -0 "$(game_pid outer)" 2>/dev/null; then pass "first instance still runs"; else fail "first instance is gone"; fi
if [[ $(wc -l <"$log_outer") -ge $lines_before ]] && head -1 "$log_outer" | grep -q ' start '; then
  pass "second start left the running log alone"
else
  fail "second start touched the log"
fi

# XTEST input on the game's own display is software input: nothing counts.
pulls_before=$(count_pulls "$log_outer")
DISPLAY=$DISPLAY_OUTER xdotool mousemove 300 300 key a b c mousemove_relative 40 40 click 1 click 3
sleep 1.5
if [[ $(count_pulls "$log_outer") -eq $pulls_before ]]; then pass "XTEST input on the outer display counts nothing"; else fail "XTEST input was counted: $(pulls_after "$log_outer" "$pulls_before")"; fi

# The page's first collections ran while it loaded. With one marker they
# woke no helper threads; the engine's default starts several (seven on a
# 15-core machine).
helpers="$(web_threads_named "$(game_pid outer)" HeapHelper)"
if [[ "$helpers" == 0 ]]; then pass "the web process marks its heap without helper threads"
elif [[ -z "$helpers" ]]; then fail "no WebKit web process below the game"
else fail "the web process runs $helpers GC helper threads"; fi

stop_game outer
if grep -q ' quit$' "$log_outer"; then pass "asked to end: logs \"quit\""; else fail "no \"quit\" line after SIGTERM"; fi
if [[ "$(game_status outer)" == 0 ]]; then pass "exit status 0 after quit"; else fail "exit status $(game_status outer) after quit"; fi
if [[ -s "$(dirname "$log_outer")/save.json" ]]; then pass "the page saved on its way out (save.json written)"; else fail "no save.json after ending: the page's last progress was lost"; fi

# --- the page's save: loaded again on the next start, an unusable one kept ---
data_outer="$(dirname "$log_outer")"
created="$(save_field "$data_outer/save.json" 'state.created')"
rm -f "$log_outer"  # so the last run's "page shown" is not taken for this one's
start_game outer "$DISPLAY_OUTER"
wait_for_line "$log_outer" ' page shown +' 60 || fail "restart: no \"page shown\" line"
stop_game outer
if [[ -n "$created" && "$(save_field "$data_outer/save.json" 'state.created')" == "$created" ]]; then
  pass "a restart loads the saved game (founded at $created)"
else
  fail "a restart did not continue the saved game ($created vs $(save_field "$data_outer/save.json" 'state.created'))"
fi

printf '{"state": broken' >"$data_outer/save.json"
rm -f "$log_outer"
start_game outer "$DISPLAY_OUTER"
wait_for_line "$log_outer" ' page shown +' 60 || fail "unusable save: no \"page shown\" line"
wait_for_line "$log_outer" ' save set aside as ' 10 || fail "unusable save: no \"save set aside\" line"
stop_game outer
kept="$(ls "$data_outer" | grep '^save\.rejected-.*\.json$' | head -1)"
if [[ -n "$kept" && "$(cat "$data_outer/$kept")" == '{"state": broken' ]]; then
  pass "an unusable save is kept as $kept"
else
  fail "the unusable save was not kept beside save.json"
fi
if [[ -n "$(save_field "$data_outer/save.json" 'state.created')" ]]; then pass "the fresh game saved beside it"; else fail "no fresh save after the unusable one"; fi

# Ended at once: the last save waits for the set-aside, and the host for it.
rm -f "$data_outer"/save.rejected-*.json "$log_outer"
printf '{"state": broken' >"$data_outer/save.json"
start_game outer "$DISPLAY_OUTER"
wait_for_line "$log_outer" ' page shown +' 60 || fail "unusable save, quick end: no \"page shown\" line"
stop_game outer
if ls "$data_outer" | grep -q '^save\.rejected-.*\.json$' && [[ -n "$(save_field "$data_outer/save.json" 'state.created')" ]]; then
  pass "ended at once over an unusable save: it is kept and the fresh game saved"
else
  fail "ended at once over an unusable save: $(ls "$data_outer" | tr '\n' ' ') save.json: $(head -c 40 "$data_outer/save.json")"
fi

# --- the game inside Xephyr, driven like a real keyboard and mouse ----------
start_nested_display
game_env nested
start_game nested "$DISPLAY_NESTED" --overlay
log_nested="$(game_log nested)"
if wait_for_line "$log_nested" ' page shown +' 60; then pass "nested: page shown"; else fail "nested: no \"page shown\" line"; fi

pulls_before=$(count_pulls "$log_nested")
drive_xephyr_window keys "a b c d e" moves 6
sleep 1.5
totals="$(sum_pulls "$log_nested" "$pulls_before")"
read -r keys clicks metres <<<"$totals"
if [[ "$keys" == 5 ]]; then pass "nested: 5 real key presses reach the page as k=5"; else fail "nested: expected k=5 from 5 key presses, got k=$keys"; fi
if awk -v m="$metres" 'BEGIN { exit !(m > 0) }'; then pass "nested: mouse travel reaches the page (m=$metres)"; else fail "nested: no mouse travel counted (m=$metres)"; fi

# Checked before the clicks: a click on the overlay's scene rightly asks for
# the big window. A waiting chest may have turned the overlay into "cta".
if grep ' pull {' "$log_nested" | tail -n +"$((pulls_before + 1))" | grep -Eq '"mode":"(overlay|cta)"' &&
  ! grep ' pull {' "$log_nested" | tail -n +"$((pulls_before + 1))" | grep -Evq '"mode":"(overlay|cta)"'; then
  pass "nested: started with --overlay, the pulls report a compact mode"
else
  fail "nested: --overlay not reported by the pulls: $(pulls_after "$log_nested" "$pulls_before")"
fi

# Software input on the nested display; its click may ask for the big window.
pulls_before=$(count_pulls "$log_nested")
DISPLAY=$DISPLAY_NESTED xdotool mousemove 100 100 key x y z mousemove_relative 50 50 click 1
sleep 1.5
if [[ $(count_pulls "$log_nested") -eq $pulls_before ]]; then pass "nested: XTEST input on the game's display counts nothing"; else fail "nested: XTEST input was counted: $(pulls_after "$log_nested" "$pulls_before")"; fi

pulls_before=$(count_pulls "$log_nested")
drive_xephyr_window clicks 2
sleep 1.5
read -r keys clicks metres <<<"$(sum_pulls "$log_nested" "$pulls_before")"
if [[ "$clicks" == 2 ]]; then pass "nested: 2 real clicks reach the page as c=2"; else fail "nested: expected c=2 from 2 clicks, got c=$clicks"; fi

drive_xephyr_window hotkey ctrl+alt+f
if wait_for_line "$log_nested" ' Strg+Alt+F' 5; then pass "nested: Ctrl+Alt+F is seen as the hotkey"; else fail "nested: Ctrl+Alt+F not logged"; fi

stop_game nested
if [[ "$(game_status nested)" == 0 ]]; then pass "nested: exit status 0 after quit"; else fail "nested: exit status $(game_status nested) after quit"; fi
save_nested="$(dirname "$log_nested")/save.json"
keys_saved="$(save_field "$save_nested" 'state.totals.keys')"
gold_saved="$(save_field "$save_nested" 'state.gold')"
# The hotkey's own presses are real key presses too, so at least the 5 typed keys.
if awk -v k="$keys_saved" -v g="$gold_saved" 'BEGIN { exit !(k >= 5 && g > 0) }'; then
  pass "nested: the typed keys became gold in the saved game (keys $keys_saved, gold $gold_saved)"
else
  fail "nested: saved game shows keys=$keys_saved gold=$gold_saved, expected at least 5 keys and some gold"
fi

summary
