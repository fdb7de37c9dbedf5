#!/usr/bin/env bash
# End-to-end run of the evdev input backend: the real clackmoor program on a
# nested Xephyr with CLACKMOOR_INPUT=evdev reads a fake device tree of FIFOs
# (recorded input events, as these machines have no /dev/input). Keys, clicks
# and travel written there reach the page's pulls, a hotkey written as key
# events switches the mode, a device added while running counts within 2 s,
# and keys that the X server also sees are counted once. Then a session that
# calls itself Wayland with no readable keyboard falls back to XInput2 and
# says why. Needs no display of its own; prints a pass/fail summary.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/e2e/lib.sh"

pick_game_binary
need_tools Xvfb openbox Xephyr xdotool python3
start_private_desktop
start_nested_display
fake="$root/tests/e2e/evdev_fake.py"

# pulled_within LOG BEFORE SECONDS FIELD WANT: waits until the pulls after the
# first BEFORE sum to at least WANT in FIELD (1 keys, 2 clicks, 3 metres).
pulled_within() {
  local log=$1 before=$2 seconds=$3 field=$4 want=$5 i sums
  for ((i = 0; i < seconds * 10; i++)); do
    sums="$(sum_pulls "$log" "$before")"
    awk -v s="$sums" -v f="$field" -v w="$want" 'BEGIN { split(s, a, " "); exit !(a[f] >= w) }' && return 0
    sleep 0.1
  done
  return 1
}

# --- evdev chosen, on a fake tree ---------------------------------------------
tree="$E2E_TMP/input"
python3 "$fake" tree "$tree" event0:keyboard event1:mouse event2:touchpad
# The test holds every FIFO open for reading and writing: a writer that
# comes and goes never ends the stream the game reads.
exec {kb}<>"$tree/dev/event0" {mouse}<>"$tree/dev/event1" {pad}<>"$tree/dev/event2"
game_env evdev
CLACKMOOR_INPUT=evdev CLACKMOOR_EVDEV_DIR="$tree/dev" CLACKMOOR_SYSFS_INPUT="$tree/sys" \
  start_game evdev "$DISPLAY_NESTED"
elog="$(game_log evdev)"
wait_for_line "$elog" ' page shown +' 60 || fail "evdev: no \"page shown\" line within 60 s"
if grep -q "input: evdev devices in $tree/dev (CLACKMOOR_INPUT=evdev), 1 keyboard" "$elog"; then
  pass "the log names the backend and its keyboard"
else
  fail "no evdev input line: $(grep ' input: ' "$elog")"
fi
opened=$(grep -c "evdev: reading $tree/dev/event" "$elog")
if [[ $opened == 3 ]]; then pass "three devices opened (keyboard, mouse, touchpad)"; else fail "$opened devices opened"; fi

before=$(count_pulls "$elog")
python3 "$fake" keys "$tree/dev/event0" 25
python3 "$fake" repeat "$tree/dev/event0" 30
python3 "$fake" clicks "$tree/dev/event1" 4
python3 "$fake" move "$tree/dev/event1" 30 40 40  # 2000 counts: 2 inches at the default 1000
sleep 1.5
read -r k c m <<<"$(sum_pulls "$elog" "$before")"
if [[ $k == 26 ]]; then pass "26 key presses written, 26 counted (repeats count nothing)"; else fail "26 key presses written, k=$k"; fi
if [[ $c == 4 ]]; then pass "4 clicks written, 4 counted (the wheel counts nothing)"; else fail "4 clicks written, c=$c"; fi
if awk -v m="$m" 'BEGIN { exit !(m > 0.0500 && m < 0.0520) }'; then
  pass "2000 counts of a 1000 dpi mouse: $m m (0.0508 m)"
else
  fail "2000 counts of a 1000 dpi mouse gave $m m, not 0.0508"
fi

# Keys the X server sees (through Xephyr's own keyboard) while evdev counts.
before=$(count_pulls "$elog")
drive_xephyr_window keys "a b c d e"
python3 "$fake" keys "$tree/dev/event0" 10
sleep 1.5
read -r k _ <<<"$(sum_pulls "$elog" "$before")"
if [[ $k == 10 ]]; then pass "no double counting: 10 device keys and 5 X server keys give k=10"; else fail "device and X keys gave k=$k, want 10"; fi

# A hotkey as evdev key events: Ctrl+Alt+F turns the big window into the overlay.
win="$(game_window "$DISPLAY_NESTED")"
python3 "$fake" hotkey "$tree/dev/event0" f
if wait_for_line "$elog" 'Strg+Alt+F' 3; then pass "Ctrl+Alt+F written as key events fires the hotkey"; else fail "no Strg+Alt+F line"; fi
if wait_until 5 frame_is "$DISPLAY_NESTED" "$win" "264x222+524+366|264x282+524+306"; then
  pass "the hotkey switched to the overlay"
else
  fail "after Ctrl+Alt+F the window is $(frame_of "$DISPLAY_NESTED" "$win")"
fi

# A keyboard plugged in while the game runs. (The hotkey's own three keys
# reach a pull first.)
sleep 1
before=$(count_pulls "$elog")
start_ns=$(date +%s%N)
python3 "$fake" tree "$tree" event7:keyboard
exec {late}<>"$tree/dev/event7"
python3 "$fake" keys "$tree/dev/event7" 7
if pulled_within "$elog" "$before" 2 1 7; then
  pass "a keyboard added while running counted after $((($(date +%s%N) - start_ns) / 1000000)) ms (goal 2 s)"
else
  fail "a keyboard added while running was not counted within 2 s: $(sum_pulls "$elog" "$before")"
fi
sleep 0.5
read -r k _ <<<"$(sum_pulls "$elog" "$before")"
if [[ $k == 7 ]]; then pass "its 7 keys counted once"; else fail "the added keyboard's 7 keys gave k=$k"; fi

# A device that goes away: the others go on.
exec {mouse}>&-
rm -f "$tree/dev/event1"
if wait_for_line "$elog" "evdev: closed $tree/dev/event1" 3; then pass "a removed device is closed"; else fail "no close line for the removed mouse"; fi
before=$(count_pulls "$elog")
python3 "$fake" keys "$tree/dev/event0" 2
sleep 1
read -r k _ <<<"$(sum_pulls "$elog" "$before")"
if [[ $k == 2 ]]; then pass "the keyboard counts on after the mouse went"; else fail "after the mouse went k=$k"; fi
if grep -q ' hooks: ' "$elog"; then fail "the input thread failed: $(grep ' hooks: ' "$elog")"; fi
stop_game evdev

# --- auto in an X11 session: XInput2, though a keyboard could be read ---------
game_env x11auto
CLACKMOOR_EVDEV_DIR="$tree/dev" CLACKMOOR_SYSFS_INPUT="$tree/sys" start_game x11auto "$DISPLAY_NESTED"
xlog="$(game_log x11auto)"
wait_for_line "$xlog" ' page shown +' 60 || fail "x11 auto: no \"page shown\" line"
before=$(count_pulls "$xlog")
python3 "$fake" keys "$tree/dev/event0" 4
drive_xephyr_window keys "a b c"
sleep 1.5
read -r k _ <<<"$(sum_pulls "$xlog" "$before")"
if grep -q 'input: XInput2, an X11 session' "$xlog" && [[ $k == 3 ]]; then
  pass "an X11 session counts through XInput2 only (k=$k for 3 X keys and 4 device keys)"
else
  fail "X11 session: $(grep ' input: ' "$xlog"), k=$k (want 3)"
fi
stop_game x11auto

# --- a Wayland session with no readable keyboard -------------------------------
empty="$E2E_TMP/empty"
python3 "$fake" tree "$empty" event4:mouse
exec {emouse}<>"$empty/dev/event4"
game_env wayland
XDG_SESSION_TYPE=wayland CLACKMOOR_EVDEV_DIR="$empty/dev" CLACKMOOR_SYSFS_INPUT="$empty/sys" \
  start_game wayland "$DISPLAY_NESTED"
wlog="$(game_log wayland)"
wait_for_line "$wlog" ' page shown +' 60 || fail "wayland: no \"page shown\" line"
if grep -q "input: XInput2, a Wayland session with no readable keyboard, so only input to XWayland windows is counted: no keyboard in $empty/dev" "$wlog"; then
  pass "no readable keyboard: XInput2, and the log says why"
else
  fail "no fallback line: $(grep ' input: ' "$wlog")"
fi
[[ -n "${EVDEV_SHOT:-}" ]] && { sleep 2; import -display "$DISPLAY_NESTED" -window root "$EVDEV_SHOT"; }
stop_game wayland

# --- XInput2: hotkeys by the key on any layout, a held key through Xephyr -------
# xdotool on the outer display presses keys by their US position; Xephyr
# hands the same key codes to its own display, whose layout is changed here.
game_env layouts
start_game layouts "$DISPLAY_NESTED"
llog="$(game_log layouts)"
wait_for_line "$llog" ' page shown +' 60 || fail "layouts: no \"page shown\" line"
lwin="$(game_window "$DISPLAY_NESTED")"
overlay="264x222+524+366|264x282+524+306"
hotkeys() { grep -c 'Strg+Alt+F' "$llog"; }

DISPLAY=$DISPLAY_NESTED setxkbmap -layout ru,us
sleep 0.5
fired=$(hotkeys)
drive_xephyr_window hotkey ctrl+alt+f
if wait_until 5 frame_is "$DISPLAY_NESTED" "$lwin" "$overlay" && (($(hotkeys) == fired + 1)); then
  pass "a Cyrillic first group (ru,us): Ctrl+Alt+F at the F key switches to the overlay"
else
  fail "ru,us: Ctrl+Alt+F left the window at $(frame_of "$DISPLAY_NESTED" "$lwin")"
fi

# Dvorak gives F at the US Y key: the layout is read again when it changes.
DISPLAY=$DISPLAY_NESTED setxkbmap -layout us -variant dvorak
sleep 0.5
fired=$(hotkeys)
drive_xephyr_window hotkey ctrl+alt+f  # the key gives U now
sleep 1
drive_xephyr_window hotkey ctrl+alt+y  # the key gives F
if wait_until 5 frame_is "$DISPLAY_NESTED" "$lwin" "800x600+0+0" && (($(hotkeys) == fired + 1)); then
  pass "switched to Dvorak while running: the key that gives F fires, the old F key does not"
else
  fail "Dvorak: $(($(hotkeys) - fired)) hotkeys, window at $(frame_of "$DISPLAY_NESTED" "$lwin")"
fi

DISPLAY=$DISPLAY_NESTED setxkbmap -layout us
sleep 0.5
drive_xephyr_window hotkey ctrl+alt+f
if wait_until 5 frame_is "$DISPLAY_NESTED" "$lwin" "$overlay"; then
  pass "back to us: Ctrl+Alt+F switches again"
else
  fail "back to us: Ctrl+Alt+F left the window at $(frame_of "$DISPLAY_NESTED" "$lwin")"
fi

# A key held 2 s: the outer server repeats it, and Xephyr passes each repeat
# on as a release and a press; it is one press.
sleep 1  # the hotkey's own three keys reach a pull first
before=$(count_pulls "$llog")
DISPLAY=$DISPLAY_OUTER xdotool windowfocus --sync "$XEPHYR_WINDOW" 2>/dev/null
DISPLAY=$DISPLAY_OUTER xdotool keydown a
sleep 2
DISPLAY=$DISPLAY_OUTER xdotool keyup a
sleep 1
read -r k _ <<<"$(sum_pulls "$llog" "$before")"
if [[ $k == 1 ]]; then pass "a key held 2 s through Xephyr counts once"; else fail "a key held 2 s through Xephyr counted $k"; fi
stop_game layouts

summary
