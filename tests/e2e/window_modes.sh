#!/usr/bin/env bash
# End-to-end run of the window modes and the desktop files on a private X
# server (Xvfb with openbox, a 1280 × 760 work area): each mode's frame and
# window-manager state, closing into the overlay, hiding over full-screen
# windows, click-through, the clackmoor: URL scheme and the autostart entry,
# GDK_SCALE=2, and, through a nested Xephyr, the hotkeys and the expand button
# driven like a real keyboard and mouse. Screenshots of each mode are kept
# under $E2E_SHOTS when it is set. Builds nothing (see run.sh).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/e2e/lib.sh"

pick_game_binary
need_tools Xvfb openbox Xephyr xdotool xprop xwininfo wmctrl xev gio xdg-mime
start_private_desktop
outer=$DISPLAY_OUTER

shot() {
  [[ -n "${E2E_SHOTS:-}" ]] || return 0
  mkdir -p "$E2E_SHOTS"
  DISPLAY=$2 import -window root "$E2E_SHOTS/$1.png" 2>/dev/null
}

# A waiting chest may turn the overlay into the chest field ("cta"), 60 px
# taller, so the compact frames list both.
expect_frame() {  # WHAT DISPLAY WINDOW FRAME [SECONDS]
  if wait_until "${5:-3}" frame_is "$2" "$3" "$4"; then pass "$1: frame $4"; else fail "$1: frame $(frame_of "$2" "$3"), expected $4"; fi
}

wm_state() { DISPLAY=$outer xprop -id "$1" _NET_WM_STATE WM_HINTS _NET_WM_WINDOW_OPACITY 2>/dev/null; }
active_window() { DISPLAY=$outer xprop -root _NET_ACTIVE_WINDOW | sed -E 's/.*# //'; }

# set_prefs NAME JSON: stores host preferences in the game's save, which the
# page pushes to the host at its next start, and empties the chest queue.
set_prefs() {
  node -e '
    const fs = require("fs");
    const [file, prefs] = process.argv.slice(1);
    const save = JSON.parse(fs.readFileSync(file, "utf8"));
    save.extra = Object.assign({}, save.extra, { prefs: JSON.parse(prefs) });
    // No waiting chest: it would turn the overlay into the chest field, where
    // clicks never pass through.
    if (save.state && save.state.chest) save.state.chest.queue = [];
    fs.writeFileSync(file, JSON.stringify(save));' "$(dirname "$(game_log "$1")")/save.json" "$2"
}

# --- the program from a folder whose name needs quoting in an Exec line -----
game_env desk
# (No % in it: GIO 2.74 looks for the program before it turns %% back into %,
# so it would find no handler; the unit tests cover that quoting.)
odd="$E2E_TMP/my games \$HOME"
mkdir -p "$odd" && cp "$bin" "$odd/clackmoor"
bin="$odd/clackmoor"
# The Exec rules: $ ` " and \ get a backslash, doubled in the file; % is %%.
quoted="\"$(printf '%s' "$bin" | sed -e 's/[\\$`"]/\\\\&/g' -e 's/%/%%/g')\""
game_processes() {
  local proc n=0
  for proc in /proc/[0-9]*; do [[ "$(readlink "$proc/exe" 2>/dev/null)" == "$bin" ]] && n=$((n + 1)); done
  echo "$n"
}
config="$E2E_TMP/desk/config"
apps="$E2E_TMP/desk/data/applications"
others=$'[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\nimage/png=gimp.desktop;'
printf '%s\n' "$others" >"$config/mimeapps.list"

start_game desk "$outer"
log="$(game_log desk)"
wait_for_line "$log" ' page shown +' 60 || fail "no \"page shown\" line within 60 s"
win="$(game_window "$outer")"
[[ -n "$win" ]] || die "no game window"

# The big window: 980 wide, cut to the 760 high work area, centred.
expect_frame "big window" "$outer" "$win" "980x760+150+0"
state="$(wm_state "$win")"
if ! grep -q '_NET_WM_STATE_ABOVE\|SKIP_TASKBAR' <<<"$state" && grep -q 'input focus: True' <<<"$state"; then
  pass "big window: not above, in the taskbar, takes focus"
else
  fail "big window state: $state"
fi
shot full "$outer"

# The URL scheme: its entry and the default beside every other line.
exec_line="$(grep '^Exec=' "$apps/clackmoor.desktop" 2>/dev/null)"
if [[ "$exec_line" == "Exec=$quoted %u" ]]; then
  pass "scheme entry quotes the program: $exec_line"
else
  fail "scheme entry: $exec_line"
fi
mimeapps="$(cat "$config/mimeapps.list")"
if grep -qx 'x-scheme-handler/clackmoor=clackmoor.desktop' <<<"$mimeapps" && grep -qx 'text/html=firefox.desktop' <<<"$mimeapps" &&
  grep -qx 'image/png=gimp.desktop;' <<<"$mimeapps" && grep -qx '\[Added Associations\]' <<<"$mimeapps"; then
  pass "mimeapps.list: the scheme's default added, the other lines kept"
else
  fail "mimeapps.list: $mimeapps"
fi
default="$(env $(game_vars desk "$outer") xdg-mime query default x-scheme-handler/clackmoor 2>/dev/null)"
if [[ "$default" == clackmoor.desktop ]]; then pass "xdg-mime finds clackmoor.desktop"; else fail "xdg-mime default is \"$default\""; fi

# Closing the big window turns it into the overlay; the process runs on.
DISPLAY=$outer wmctrl -i -c "$win"
expect_frame "closed: overlay at the work area's corner" "$outer" "$win" "264x222+1004+526|264x282+1004+466"
if kill -0 "$(game_pid desk)" 2>/dev/null; then pass "closing leaves the process running"; else fail "closing ended the process"; fi
state="$(wm_state "$win")"
if grep -q '_NET_WM_STATE_ABOVE' <<<"$state" && grep -q 'SKIP_TASKBAR' <<<"$state" && grep -q 'SKIP_PAGER' <<<"$state" &&
  grep -q 'input focus: False' <<<"$state" && ! grep -q 'OPACITY(' <<<"$state"; then
  pass "overlay: above, out of the taskbar and pager, no focus, opaque"
else
  fail "overlay state: $state"
fi
shot overlay "$outer"

# A full-screen window in front hides the overlay; leaving full screen shows
# it again without taking the focus. A desktop window never hides it.
DISPLAY=$outer xev -name clackmoor-e2e-below -geometry 300x200+900+480 >"$E2E_TMP/xev.log" 2>&1 &
E2E_PIDS+=($!)
below="$(DISPLAY=$outer xdotool search --sync --name clackmoor-e2e-below | head -1)"
DISPLAY=$outer wmctrl -i -r "$below" -b add,fullscreen
DISPLAY=$outer wmctrl -i -a "$below"
expect_frame "full-screen window in front: overlay hidden" "$outer" "$win" "264x222+1004+526 hidden|264x282+1004+466 hidden" 3
DISPLAY=$outer wmctrl -i -r "$below" -b remove,fullscreen
expect_frame "full screen left: overlay back" "$outer" "$win" "264x222+1004+526|264x282+1004+466" 3
if [[ "$(active_window)" != "$(printf '0x%x' "$win")" ]]; then pass "shown again without the focus"; else fail "the overlay took the focus"; fi
DISPLAY=$outer xprop -id "$below" -f _NET_WM_WINDOW_TYPE 32a -set _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_DESKTOP
DISPLAY=$outer wmctrl -i -r "$below" -b add,fullscreen
DISPLAY=$outer wmctrl -i -a "$below"
sleep 2.5
if frame_is "$outer" "$win" "264x222+1004+526|264x282+1004+466"; then pass "a full-screen desktop window never hides the overlay"; else fail "a desktop window hid the overlay"; fi
DISPLAY=$outer wmctrl -i -r "$below" -b remove,fullscreen
DISPLAY=$outer xprop -id "$below" -f _NET_WM_WINDOW_TYPE 32a -set _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL
DISPLAY=$outer xdotool windowmove "$below" 900 480

# Opening a clackmoor: address hands over to the running game, which shows its big window.
gio_status=0
env $(game_vars desk "$outer") gio open clackmoor:x >"$E2E_TMP/gio.log" 2>&1 || gio_status=$?
if [[ $gio_status -eq 0 ]]; then pass "gio open clackmoor:x exits 0"; else fail "gio open exited $gio_status: $(cat "$E2E_TMP/gio.log")"; fi
expect_frame "clackmoor: address: the big window" "$outer" "$win" "980x760+150+0" 5
one_game() { [[ "$(game_processes)" == 1 ]]; }
if wait_until 5 one_game; then pass "the second process ended"; else fail "$(game_processes) game processes run"; fi

# Minimising the big window turns it into the overlay, not left minimised.
DISPLAY=$outer xdotool windowminimize "$win"
expect_frame "minimised: the overlay" "$outer" "$win" "264x222+1004+526|264x282+1004+466"
# A new work area (a panel grew) moves the overlay into its corner.
DISPLAY=$outer xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA 0,0,1280,700
expect_frame "work area 1280 x 700: the overlay follows" "$outer" "$win" "264x222+1004+466|264x282+1004+406"
DISPLAY=$outer xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA 0,0,1280,760
stop_game desk

# --- click-through and autostart from the stored preferences ----------------
set_prefs desk '{"clickThrough":true,"autostart":true}'
rm -f "$log"  # so the last run's "page shown" is not taken for this one's
start_game desk "$outer" --overlay
wait_for_line "$log" ' page shown +' 60 || fail "prefs: no \"page shown\" line"
win="$(game_window "$outer")"
expect_frame "started with --overlay" "$outer" "$win" "264x222+1004+526|264x282+1004+466"
autostart="$config/autostart/clackmoor.desktop"
if wait_until 5 test -f "$autostart" && grep -qxF "Exec=$quoted --overlay" "$autostart"; then
  pass "autostart on: entry with --overlay written"
else
  fail "autostart entry: $(cat "$autostart" 2>/dev/null || echo missing)"
fi
if wait_until 3 bash -c "DISPLAY=$outer xprop -id $win _NET_WM_WINDOW_OPACITY | grep -Eqi '0xe6e6e6e6|= 3873892070'"; then
  pass "click-through: opacity 230/255"
else
  fail "click-through opacity: $(wm_state "$win" | grep OPACITY)"
fi
DISPLAY=$outer xdotool mousemove 1100 600 click 1
if wait_for_line "$E2E_TMP/xev.log" 'ButtonPress' 3; then pass "click-through: the click reaches the window below"; else fail "click-through: no ButtonPress below the overlay"; fi
shot overlay-click-through "$outer"
stop_game desk

set_prefs desk '{"clickThrough":false,"autostart":false}'
rm -f "$log"  # so the last run's "page shown" is not taken for this one's
start_game desk "$outer" --overlay
wait_for_line "$log" ' page shown +' 60 || fail "autostart off: no \"page shown\" line"
if wait_until 5 test ! -e "$autostart"; then pass "autostart off at start: the leftover entry is removed"; else fail "autostart entry left while off"; fi
if grep -qx 'text/html=firefox.desktop' "$config/mimeapps.list" && grep -qx 'image/png=gimp.desktop;' "$config/mimeapps.list"; then
  pass "mimeapps.list kept the other lines over restarts"
else
  fail "mimeapps.list lost lines: $(cat "$config/mimeapps.list")"
fi
stop_game desk

# --- GDK_SCALE=2: GTK doubles the sizes itself ---------------------------------
game_env scaled
GDK_SCALE=2 start_game scaled "$outer" --overlay
wait_for_line "$(game_log scaled)" ' page shown +' 60 || fail "scale 2: no \"page shown\" line"
expect_frame "scale 2: overlay" "$outer" "$(game_window "$outer")" "528x444+728+292|528x564+728+172"
shot overlay-scale-2 "$outer"
stop_game scaled
# The big window fills the 1280 x 760 work area: the frame the window manager
# adds in device pixels must not push it over the edge.
game_env scaled-full
GDK_SCALE=2 start_game scaled-full "$outer"
wait_for_line "$(game_log scaled-full)" ' page shown +' 60 || fail "scale 2, big window: no \"page shown\" line"
fits_work_area() {
  local frame width height
  frame="$(frame_of "$outer" "$(game_window "$outer")")"
  [[ "$frame" =~ ^([0-9]+)x([0-9]+)\+0\+0$ ]] || return 1
  width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]}
  ((width <= 1280 && width >= 1279 && height <= 760 && height >= 759))
}
if wait_until 3 fits_work_area; then
  pass "scale 2: big window $(frame_of "$outer" "$(game_window "$outer")") fills the 1280x760 work area"
else
  fail "scale 2: big window $(frame_of "$outer" "$(game_window "$outer")"), expected 1280x760+0+0 within a pixel"
fi
shot full-scale-2 "$outer"
stop_game scaled-full

# --- hotkeys and the expand button through Xephyr's keyboard and mouse ------
start_nested_display
nested=$DISPLAY_NESTED
game_env keys
start_game keys "$nested" --overlay
klog="$(game_log keys)"
wait_for_line "$klog" ' page shown +' 60 || fail "nested: no \"page shown\" line"
kwin="$(game_window "$nested")"
# No window manager inside: the work area is the whole 800 × 600 screen.
expect_frame "nested: overlay" "$nested" "$kwin" "264x222+524+366|264x282+524+306"

drive_xephyr_window hotkey ctrl+alt+h
expect_frame "Ctrl+Alt+H hides the overlay" "$nested" "$kwin" "264x222+524+366 hidden|264x282+524+306 hidden"
pulls_before=$(count_pulls "$klog")
drive_xephyr_window keys "a b c"
sleep 1
read -r keys _ <<<"$(sum_pulls "$klog" "$pulls_before")"
if ((keys >= 3)); then pass "the page's pulls run on while the window is hidden (k=$keys)"; else fail "no pulls while hidden (k=$keys)"; fi
drive_xephyr_window hotkey ctrl+alt+h
expect_frame "Ctrl+Alt+H shows it again" "$nested" "$kwin" "264x222+524+366|264x282+524+306"

drive_xephyr_window hotkey ctrl+alt+f
expect_frame "Ctrl+Alt+F: the big window, cut to the screen" "$nested" "$kwin" "800x600+0+0"
drive_xephyr_window hotkey ctrl+alt+f
expect_frame "Ctrl+Alt+F again: the overlay" "$nested" "$kwin" "264x222+524+366|264x282+524+306"

# The expand button: 20 px from the right edge, 40 px below the top.
DISPLAY=$outer xdotool mousemove --window "$XEPHYR_WINDOW" 768 406 click 1
if wait_for_line "$klog" 'mode full (⤢ über Raw Input)' 3; then pass "a click on the expand button is seen"; else fail "expand click not logged"; fi
expect_frame "the expand button opens the big window" "$nested" "$kwin" "800x600+0+0"
stop_game keys

summary
